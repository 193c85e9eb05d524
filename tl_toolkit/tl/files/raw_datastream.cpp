/*
 * Serves LibRaw's stream calls from the callbacks of a tl::raw::input, which is copied in along
 * with its handle. Construction already calls tell and seek, so the callbacks must be set by then;
 * it measures the stream and puts the position back. After that each read moves the one position
 * that belongs to the handle.
 */
#include "tl/files/raw_datastream.h"

#include <cstdio>
#include <cstring>
#include <string>

LibRaw_freeimage_datastream::LibRaw_freeimage_datastream(const tl::raw::input& in) : in_(in)
{
    const long start = in_.tell(in_.handle);
    in_.seek(in_.handle, 0, SEEK_END);
    // eof_ is an absolute offset, while size_ counts from the position at construction: opened at
    // 100 in a 1100-byte file, they are 1100 and 1000.
    eof_ = in_.tell(in_.handle);
    size_ = static_cast<INT64>(eof_) - start;
    in_.seek(in_.handle, start, SEEK_SET);
}

int LibRaw_freeimage_datastream::valid()
{
    return in_.read && in_.seek && in_.tell && in_.handle;
}

int LibRaw_freeimage_datastream::read(void* buffer, size_t size, size_t count)
{
    return static_cast<int>(in_.read(buffer, static_cast<unsigned>(size), static_cast<unsigned>(count), in_.handle));
}

int LibRaw_freeimage_datastream::seek(INT64 offset, int origin)
{
    return in_.seek(in_.handle, static_cast<long>(offset), origin);
}

INT64 LibRaw_freeimage_datastream::tell()
{
    return in_.tell(in_.handle);
}

INT64 LibRaw_freeimage_datastream::size()
{
    return size_;
}

int LibRaw_freeimage_datastream::get_char()
{
    unsigned char c;
    return in_.read(&c, 1, 1, in_.handle) == 1 ? c : -1;
}

char* LibRaw_freeimage_datastream::gets(char* buffer, int length)
{
    if (length <= 0)
        return nullptr;
    // The zero fill terminates the string wherever reading stops; a newline stays in it.
    std::memset(buffer, 0, static_cast<size_t>(length));
    for (int i = 0; i < length - 1; ++i)
    {
        unsigned char c;
        if (in_.read(&c, 1, 1, in_.handle) != 1)
            return nullptr;
        buffer[i] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    return buffer;
}

int LibRaw_freeimage_datastream::scanf_one(const char* format, void* value)
{
    std::string text;
    for (;;)
    {
        unsigned char c;
        if (in_.read(&c, 1, 1, in_.handle) != 1)
            return 0;
        text.push_back(static_cast<char>(c));
        // The delimiter is consumed too, so the next read starts behind it.
        if (c == 0 || c == ' ' || c == '\t' || c == '\n')
            break;
    }
    return std::sscanf(text.c_str(), format, value);
}

int LibRaw_freeimage_datastream::eof()
{
    return in_.tell(in_.handle) >= eof_;
}

void* LibRaw_freeimage_datastream::make_jas_stream()
{
    return nullptr;
}
