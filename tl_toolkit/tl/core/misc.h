#pragma once

#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

class QFileInfo;

namespace tl {

struct dir_entry
{
    std::string name;
    std::string path;
    bool is_dir = false;
};

// Natural order: runs of digits compare by value ("file9" before "file10").
bool compare_qstring_naturally(QString const& a, QString const& b);

// Where rect, inside a frame of size, lands after turns quarter turns
// clockwise; turned_size is the turned frame (invalid: size transposed).
QRect qrect_rotate_90_inside_rect(QRect const& rect, int turns, QSize const& size, QSize turned_size);
QRectF qrect_rotate_90_inside_rect(QRectF const& rect, int turns, QSize const& size, QSize turned_size);

// The largest centred rectangle of rect's proportions that still fits into
// rect when turned by degrees.
QRect qrect_inside_rotated(QRect const& rect, float degrees);

// Replaces (or appends to) the block of the first rule for selector.
QString stylesheet_changer(QString const& sheet, QString const& selector, QString const& text, bool append);

// Returns once the file has stopped growing between two looks.
void file_growing_wait(QString const& path, float seconds);
void file_growing_wait(QFileInfo& info, float seconds);

// Creates a new empty file with an unpredictable name
// <temp>/<prefix>-<six letters>.<extension>, readable by the owner only, and
// returns its path. The file exists on return, so no one else can take the
// name; the caller overwrites or removes it.
QString get_temp_filename(QString const& extension, QString prefix);

bool get_key_state(int key);
bool get_key_state_supported();

void sleep_double(double seconds);

std::time_t timestamp_conversion(std::string const& date);
std::string timestamp_conversion(long const& time, std::string const& format);

std::array<std::uint32_t, 3> unicode_character_to_utf16(unsigned int code_point);
std::array<unsigned char, 4> unicode_character_to_utf8(unsigned int code_point);
std::uint32_t utf8_to_unicode_character(char*& cursor, size_t available);
std::uint32_t utf16_to_unicode_character(wchar_t*& cursor, size_t available);

std::string current_working_dir();
std::vector<dir_entry> read_dir(std::string path);

std::string snprintf(size_t size, char const* format, ...) __attribute__((format(printf, 2, 3)));

std::uint32_t hash_murmur3_32(unsigned char const* data, size_t length, unsigned int seed);

} // namespace tl
