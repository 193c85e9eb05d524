# Writes the small files of ../hostile that declare a 16384 x 16384 picture and hold
# almost none of it (python3 make-hostile-headers.py).
import struct, zlib
def tiff_rgba16_slong():
    # classic LE, width/height/rows as SLONG, BitsPerSample 4 SHORTs by offset
    entries = []
    n = 12
    ifd = 8
    after = ifd + 2 + n*12 + 4
    bits_at = after
    data_at = bits_at + 8
    E = lambda tag, typ, cnt, val: struct.pack('<HHI', tag, typ, cnt) + val
    entries = [
        E(256, 9, 1, struct.pack('<i', 16384)),
        E(257, 9, 1, struct.pack('<i', 16384)),
        E(258, 3, 4, struct.pack('<I', bits_at)),
        E(259, 3, 1, struct.pack('<HH', 1, 0)),
        E(262, 3, 1, struct.pack('<HH', 2, 0)),
        E(273, 4, 1, struct.pack('<I', data_at)),
        E(277, 3, 1, struct.pack('<HH', 4, 0)),
        E(278, 9, 1, struct.pack('<i', 16384)),
        E(279, 4, 1, struct.pack('<I', 64)),
        E(284, 3, 1, struct.pack('<HH', 1, 0)),
        E(338, 3, 1, struct.pack('<HH', 2, 0)),
        E(339, 3, 1, struct.pack('<HH', 1, 0)),
    ]
    assert len(entries) == n
    b = b'II*\0' + struct.pack('<I', ifd) + struct.pack('<H', n) + b''.join(entries) + b'\0'*4
    b += struct.pack('<4H', 16, 16, 16, 16) + b'\x80' * 64
    return b
def bigtiff_rgba16():
    n = 12
    ifd = 16
    after = ifd + 8 + n*20 + 8
    data_at = after
    E = lambda tag, typ, cnt, val: struct.pack('<HHQ', tag, typ, cnt) + val.ljust(8, b'\0')
    entries = [
        E(256, 4, 1, struct.pack('<I', 16384)),
        E(257, 4, 1, struct.pack('<I', 16384)),
        E(258, 3, 4, struct.pack('<4H', 16, 16, 16, 16)),
        E(259, 3, 1, struct.pack('<H', 1)),
        E(262, 3, 1, struct.pack('<H', 2)),
        E(273, 16, 1, struct.pack('<Q', data_at)),
        E(277, 3, 1, struct.pack('<H', 4)),
        E(278, 4, 1, struct.pack('<I', 16384)),
        E(279, 16, 1, struct.pack('<Q', 36)),
        E(284, 3, 1, struct.pack('<H', 1)),
        E(338, 3, 1, struct.pack('<H', 2)),
        E(339, 3, 1, struct.pack('<H', 1)),
    ]
    b = b'II+\0' + struct.pack('<HHQ', 8, 0, ifd) + struct.pack('<Q', n) + b''.join(entries) + b'\0'*8
    return b + b'\x80' * 36
def chunk(t, d):
    return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))
def png_one_row():
    ihdr = struct.pack('>IIBBBBB', 16384, 16384, 8, 6, 0, 0, 0)
    row = zlib.compress(b'\0' * (1 + 16384 * 4), 9)
    return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) + chunk(b'IDAT', row) + chunk(b'IEND', b'')
def seg(m, d):
    return b'\xff' + bytes([m]) + struct.pack('>H', len(d) + 2) + d
def jpeg_empty_scan():
    dqt = seg(0xdb, b'\0' + bytes([1] * 64))
    sof = seg(0xc0, struct.pack('>BHHB', 8, 16384, 16384, 3) + b'\x01\x11\x00\x02\x11\x00\x03\x11\x00')
    counts = bytes([1] + [0] * 15)
    dht = seg(0xc4, b'\x00' + counts + b'\x00' + b'\x10' + counts + b'\x00')
    sos = seg(0xda, b'\x03\x01\x00\x02\x00\x03\x00\x00\x3f\x00')
    return b'\xff\xd8' + dqt + sof + dht + sos + b'\xff\xd9'
import os
os.chdir(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "hostile"))
for name, b in [('freeimage-tiff-rgba16-slong-16384-square.tif', tiff_rgba16_slong()),
                ('freeimage-bigtiff-rgba16-16384-square.tif', bigtiff_rgba16()),
                ('freeimage-png-16384-square-one-row.png', png_one_row()),
                ('freeimage-jpeg-16384-square-empty-scan.jpg', jpeg_empty_scan())]:
    open(name, 'wb').write(b)
    print(name, len(b))
