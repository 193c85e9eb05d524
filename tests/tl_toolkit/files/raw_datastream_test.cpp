// LibRaw's side of the RAW input; no FreeImage here.
#include "tl/files/raw_datastream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace raw_datastream_test {

struct text_input
{
    std::string data;
    long pos = 0;
};

// Works like fread: copies whole items until the next one would run past the end, so a cut-off
// last item is left unread and the returned count falls short.
unsigned read_text(void* buffer, unsigned size, unsigned count, void* handle)
{
    auto* t = static_cast<text_input*>(handle);
    unsigned n = 0;
    while (n < count && t->pos + long(size) <= long(t->data.size()))
    {
        std::memcpy(static_cast<char*>(buffer) + n * size, t->data.data() + t->pos, size);
        t->pos += long(size);
        ++n;
    }
    return n;
}
int seek_text(void* handle, long offset, int origin)
{
    auto* t = static_cast<text_input*>(handle);
    // An offset from the end is added to the size, so seeking to 0 from the end lands just past
    // the last byte, where read_text returns 0 items.
    t->pos = (origin == SEEK_SET ? 0 : origin == SEEK_CUR ? t->pos : long(t->data.size())) + offset;
    return 0;
}
long tell_text(void* handle)
{
    return static_cast<text_input*>(handle)->pos;
}

tl::raw::input input_of(text_input& t)
{
    tl::raw::input in;
    in.read = read_text;
    in.seek = seek_text;
    in.tell = tell_text;
    // Holds a bare pointer, so the text_input must outlive each stream that reads through it.
    in.handle = &t;
    return in;
}

TEST(raw_datastream, text_reads)
{
    text_input t{"100 rest"};
    t.pos = 0;
    LibRaw_freeimage_datastream s(input_of(t));
    EXPECT_TRUE(s.valid());
    EXPECT_EQ(s.size(), 8);
    int v = 0;
    EXPECT_EQ(s.scanf_one("%d", &v), 1);
    EXPECT_EQ(v, 100);
    // scanf_one also took the space after the number: the digits fill positions 0 to 2, and the
    // next character is the r at 4.
    EXPECT_EQ(s.get_char(), 'r');
    EXPECT_FALSE(s.eof());
    s.seek(0, SEEK_END);
    EXPECT_TRUE(s.eof());
    EXPECT_EQ(s.get_char(), -1);
    EXPECT_EQ(s.scanf_one("%d", &v), 0);

    text_input line{std::string(40, 'a') + "\nnext"};
    LibRaw_freeimage_datastream l(input_of(line));
    char buffer[16];
    // A 16-byte buffer holds 15 characters and the terminator, so the line of 40 comes back cut.
    ASSERT_NE(l.gets(buffer, 16), nullptr);
    EXPECT_EQ(std::string(buffer), std::string(15, 'a'));

    text_input short_line{"ab\ncd"};
    LibRaw_freeimage_datastream sl(input_of(short_line));
    ASSERT_NE(sl.gets(buffer, 16), nullptr);
    EXPECT_EQ(std::string(buffer), "ab\n");
    EXPECT_EQ(sl.gets(buffer, 16), nullptr) << "the read fails before a newline";

    // The size counts from where the stream stood when it was wrapped.
    text_input offset{"0123456789"};
    offset.pos = 4;
    LibRaw_freeimage_datastream o(input_of(offset));
    // Ten bytes less the 4 already passed give 6, while tell still reports the position in the
    // whole input.
    EXPECT_EQ(o.size(), 6);
    EXPECT_EQ(o.tell(), 4);
}

} // namespace raw_datastream_test
