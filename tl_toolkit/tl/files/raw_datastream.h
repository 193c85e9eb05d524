#pragma once

// LibRaw reads FreeImage's input (as plain callbacks) through this adapter.
// Includes LibRaw's headers: never include it together with FreeImage.h.

#include "tl/files/raw_decoder.h"

#include <libraw/libraw_datastream.h>

class LibRaw_freeimage_datastream : public LibRaw_abstract_datastream
{
public:
    explicit LibRaw_freeimage_datastream(const tl::raw::input& in);

    int valid() override;
    int read(void* buffer, size_t size, size_t count) override;
    int seek(INT64 offset, int origin) override;
    INT64 tell() override;
    INT64 size() override;
    int get_char() override;
    char* gets(char* buffer, int length) override;
    int scanf_one(const char* format, void* value) override;
    int eof() override;
    void* make_jas_stream() override;

private:
    tl::raw::input in_;
    long eof_ = 0;
    INT64 size_ = 0;
};
