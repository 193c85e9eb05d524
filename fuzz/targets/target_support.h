#pragma once

// What the targets share: the input as a byte array, and a scratch folder
// for the ones that read files by path.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace vireo_fuzz {

inline QByteArray bytes_of(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), int(size));
}

// One folder per process, emptied (sub-folders included) on every call.
QString scratch();

bool write_file(const QString& path, const QByteArray& bytes);

} // namespace vireo_fuzz
