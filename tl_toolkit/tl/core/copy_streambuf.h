#pragma once

#include <mutex>
#include <ostream>
#include <streambuf>

namespace tl {

// A stream buffer put in place of a standard stream's own: everything written
// goes on to the stream's previous buffer and is copied into target. Output
// stops at a NUL character (the terminal and the copy get the same part).
// Unbuffered and guarded by one mutex, so any thread may write while another
// drains target under the same mutex.
template <typename Char, typename Traits = std::char_traits<Char>>
class copy_streambuf : public std::basic_streambuf<Char, Traits>
{
public:
    using stream_type = std::basic_ostream<Char, Traits>;
    using int_type = typename Traits::int_type;

    copy_streambuf(stream_type& stream, stream_type& target, std::mutex& mutex)
        : stream_(stream)
        , target_(target)
        , mutex_(mutex)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        previous_ = stream_.rdbuf(this);
        stream_.clear();
    }

    ~copy_streambuf() override
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (stream_.rdbuf() == this)
            stream_.rdbuf(previous_);
    }

    copy_streambuf(copy_streambuf const&) = delete;
    copy_streambuf& operator=(copy_streambuf const&) = delete;

protected:
    std::streamsize xsputn(Char const* s, std::streamsize n) override
    {
        copy(s, n);
        return n;
    }

    int_type overflow(int_type c) override
    {
        if (Traits::eq_int_type(c, Traits::eof()))
            return sync() == 0 ? Traits::not_eof(c) : Traits::eof();
        Char ch = Traits::to_char_type(c);
        copy(&ch, 1);
        return c;
    }

    int sync() override
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return previous_ ? previous_->pubsync() : 0;
    }

private:
    void copy(Char const* s, std::streamsize n)
    {
        std::streamsize length = 0;
        while (length < n && !Traits::eq(s[length], Char()))
            ++length;
        if (length == 0)
            return;
        std::lock_guard<std::mutex> guard(mutex_);
        target_.write(s, length);
        if (previous_) {
            previous_->sputn(s, length);
            previous_->pubsync();
        }
    }

    stream_type& stream_;
    stream_type& target_;
    std::mutex& mutex_;
    std::basic_streambuf<Char, Traits>* previous_ = nullptr;
};

} // namespace tl
