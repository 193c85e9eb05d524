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
# The older formats, each declaring 16384 x 16384 over a few bytes of data.
def pcx_rle():
    h = struct.pack('<BBBBHHHHHH', 10, 5, 1, 8, 0, 0, 16383, 16383, 72, 72)
    h += b'\0' * 48 + b'\0' + bytes([3]) + struct.pack('<HH', 16384, 1)
    return h.ljust(128, b'\0') + b'\xff\x80' * 32
def sgi_verbatim():
    h = struct.pack('>HBBHHHHIII', 474, 0, 1, 3, 16384, 16384, 4, 0, 255, 0)
    return h.ljust(512, b'\0') + b'\x80' * 64
def ras_rgb():
    return struct.pack('>8I', 0x59a66a95, 16384, 16384, 24, 0, 1, 0, 0) + b'\x80' * 64
def iff_24_planes():
    bmhd = struct.pack('>HHhhBBBBHBBhh', 16384, 16384, 0, 0, 24, 0, 1, 0, 0, 1, 1, 16384, 16384)
    body = b'\x81\x80' * 32
    form = b'ILBM' + b'BMHD' + struct.pack('>I', len(bmhd)) + bmhd + b'BODY' + struct.pack('>I', len(body)) + body
    return b'FORM' + struct.pack('>I', len(form)) + form
def cut_runs():
    return struct.pack('<HHHH', 16384, 16384, 0, 64) + b'\xff\x80' * 32
def dds_dxt1():
    h = b'DDS ' + struct.pack('<7I', 124, 0x1007, 16384, 16384, 0, 0, 0) + b'\0' * 44
    h += struct.pack('<2I', 32, 4) + b'DXT1' + b'\0' * 20
    return h.ljust(128, b'\0') + b'\0' * 64
def xbm_text():
    return b'#define big_width 16384\n#define big_height 16384\nstatic char big_bits[] = {\n0x00, 0xff };\n'
def xpm_text():
    return b'/* XPM */\nstatic char *big[] = {\n"16384 16384 1 1",\n"a c #808080",\n"aaaa"\n};\n'
def wbmp_plain():
    return bytes([0, 0, 0x81, 0x80, 0x00, 0x81, 0x80, 0x00]) + b'\x55' * 64
def bmp_rle8_end_of_bitmap():
    info = struct.pack('<IiiHHIIiiII', 40, 16384, 16384, 1, 8, 1, 4, 2835, 2835, 2, 0)
    palette = b'\0\0\0\0\xff\xff\xff\0'
    pixels = b'\0\x01' * 2
    offset = 14 + len(info) + len(palette)
    return b'BM' + struct.pack('<IHHI', offset + len(pixels), 0, 0, offset) + info + palette + pixels
def bmp_rle4_deltas():
    # deltas of 255 rows each to the last row, then the end of the bitmap:
    # no pixel coded
    info = struct.pack('<IiiHHIIiiII', 40, 16384, 16384, 1, 4, 2, 0, 2835, 2835, 16, 0)
    palette = b''.join(bytes([i * 17, i * 17, i * 17, 0]) for i in range(16))
    pixels = b'\0\x02\0\xff' * 64 + b'\0\x02\0\x3f' + b'\0\x01'
    offset = 14 + len(info) + len(palette)
    return b'BM' + struct.pack('<IHHI', offset + len(pixels), 0, 0, offset) + info + palette + pixels
# GIF: a 16384 x 16384 frame of 2-bit codes at the least data a former bound
# allowed (4096 pixels a 3-bit code: 24,576 bytes).
def gif_16384_square_old_minimum():
    screen = b'GIF89a' + struct.pack('<HHBBB', 16384, 16384, 0x81, 0, 0) + b'\0\0\0\xff\xff\xff' * 2
    data = b'\0' * (16384 * 16384 * 3 // (4096 * 8))
    blocks = b''.join(bytes([len(data[i:i + 255])]) + data[i:i + 255] for i in range(0, len(data), 255))
    return screen + b',' + struct.pack('<HHHHB', 0, 0, 16384, 16384, 0) + b'\x02' + blocks + b'\0;'
# OpenEXR: the header of a 16384 x 16384 half-float RGBA picture in the given
# compression.
def exr_half_rgba_header(compression):
    def attr(name, kind, value):
        return name + b'\0' + kind + b'\0' + struct.pack('<i', len(value)) + value
    channels = b''.join(c + b'\0' + struct.pack('<iB3xii', 1, 0, 1, 1) for c in (b'A', b'B', b'G', b'R')) + b'\0'
    window = struct.pack('<4i', 0, 0, 16383, 16383)
    return (attr(b'channels', b'chlist', channels) + attr(b'compression', b'compression', compression) +
            attr(b'dataWindow', b'box2i', window) + attr(b'displayWindow', b'box2i', window) +
            attr(b'lineOrder', b'lineOrder', b'\0') + attr(b'pixelAspectRatio', b'float', struct.pack('<f', 1)) +
            attr(b'screenWindowCenter', b'v2f', struct.pack('<2f', 0, 0)) +
            attr(b'screenWindowWidth', b'float', struct.pack('<f', 1)) + b'\0')
def exr_zip_half_rgba():
    header = exr_half_rgba_header(b'\x03')
    start = 8 + len(header)
    table = struct.pack('<Q', start + 8 * 1024) * 1024
    chunk = struct.pack('<ii', 0, 16) + zlib.compress(b'\0' * 16)[:16].ljust(16, b'\0')
    return b'\x76\x2f\x31\x01' + struct.pack('<I', 2) + header + table[:64] + chunk
# WebP, lossy at its largest (16383 square) and lossless (16384 square), the
# frame's data missing.
def webp(chunk, body):
    c = chunk + struct.pack('<I', len(body)) + body + (b'\0' if len(body) & 1 else b'')
    return b'RIFF' + struct.pack('<I', 4 + len(c)) + b'WEBP' + c
def webp_lossy():
    tag = (1 << 4) | (10 << 5)  # key frame, shown, a first partition of 10 bytes
    return webp(b'VP8 ', struct.pack('<I', tag)[:3] + b'\x9d\x01\x2a' + struct.pack('<HH', 16383, 16383) + b'\0' * 40)
def webp_lossless():
    bits = 0x2f | 16383 << 8 | 16383 << 22 | 1 << 36
    return webp(b'VP8L', bits.to_bytes(5, 'little') + b'\0' * 40)
# Codings whose data has no stated least size: arithmetic-coded JPEG, JPEG
# 2000 with empty packets and OpenEXR PIZ with every chunk present but tiny.
def jpeg_arithmetic():
    dqt = seg(0xdb, b'\0' + bytes([1] * 64))
    sof = seg(0xc9, struct.pack('>BHHB', 8, 16384, 16384, 3) + b'\x01\x11\x00\x02\x11\x00\x03\x11\x00')
    sos = seg(0xda, b'\x03\x01\x00\x02\x00\x03\x00\x00\x3f\x00')
    return b'\xff\xd8' + dqt + sof + sos + b'\x00' * 16 + b'\xff\xd9'
def j2k_empty_packets():
    siz = struct.pack('>HIIIIIIIIH', 0, 16384, 16384, 0, 0, 16384, 16384, 0, 0, 3) + b'\x07\x01\x01' * 3
    cod = struct.pack('>BBHBBBBBB', 0, 0, 1, 1, 0, 4, 4, 0, 1)  # one layer, no decomposition, 5-3 lossless
    qcd = b'\x40' + b'\x40'
    def marker(m, d):
        return b'\xff' + bytes([m]) + struct.pack('>H', len(d) + 2) + d
    packets = b'\0' * 3  # one empty packet a component
    sot = b'\xff\x90' + struct.pack('>HHIBB', 10, 0, 12 + 2 + len(packets), 0, 1)
    return (b'\xff\x4f' + marker(0x51, siz) + marker(0x52, cod) + marker(0x5c, qcd) + sot + b'\xff\x93' +
            packets + b'\xff\xd9')
def jp2_empty_packets():
    def box(kind, d):
        return struct.pack('>I', 8 + len(d)) + kind + d
    ihdr = box(b'ihdr', struct.pack('>IIHBBBB', 16384, 16384, 3, 7, 7, 0, 0))
    colr = box(b'colr', struct.pack('>BBBI', 1, 0, 0, 16))
    return (box(b'jP  ', b'\r\n\x87\n') + box(b'ftyp', b'jp2 \0\0\0\0jp2 ') + box(b'jp2h', ihdr + colr) +
            box(b'jp2c', j2k_empty_packets()))
def exr_piz_full_chunk_table():
    header = exr_half_rgba_header(b'\x04')
    chunks = 16384 // 32
    start = 8 + len(header) + 8 * chunks
    data = b'\0' * 8
    table = b''.join(struct.pack('<Q', start + i * (8 + len(data))) for i in range(chunks))
    body = b''.join(struct.pack('<ii', i * 32, len(data)) + data for i in range(chunks))
    return b'\x76\x2f\x31\x01' + struct.pack('<I', 2) + header + table + body
# MNG and JNG carry a PNG or JPEG stream, which FreeImage reads on its own;
# a stream cut short makes its reader take the last chunk again for good.
def jng_empty_scan():
    jhdr = struct.pack('>IIBBBBBBBB', 16384, 16384, 10, 8, 8, 0, 0, 0, 0, 0)
    return b'\x8bJNG\r\n\x1a\n' + chunk(b'JHDR', jhdr) + chunk(b'JDAT', jpeg_empty_scan()) + chunk(b'IEND', b'')
def mng_png_one_row():
    mhdr = struct.pack('>7I', 16384, 16384, 1, 1, 1, 0, 1)
    return b'\x8aMNG\r\n\x1a\n' + chunk(b'MHDR', mhdr) + png_one_row()[8:] + chunk(b'MEND', b'')
# PICT: FreeImage unpacks PackBits rows without a bound.
def pict_header(w, h):
    return (b'\0' * 512 + struct.pack('>H4h', 0, 0, 0, h, w) + struct.pack('>HHH', 0x11, 0x2ff, 0xc00) +
            struct.pack('>HHII4hI', 0xfffe, 0, 0x480000, 0x480000, 0, 0, h, w, 0))
def pict_direct_bits(w, h, row_bytes, rows):
    # DirectBitsRect, 32 bits a pixel in 4 planes: FreeImage's row buffer is
    # 16 bits of w * 4, nothing at a width of 16384.
    return (pict_header(w, h) + struct.pack('>HIH', 0x9a, 0xff, 0x8000 | row_bytes) + struct.pack('>4h', 0, 0, h, w) +
            struct.pack('>HHIIIHHHHIII', 0, 4, 0, 0x480000, 0x480000, 16, 32, 4, 8, 0, 0, 0) +
            struct.pack('>4h', 0, 0, h, w) * 2 + struct.pack('>H', 0) + rows)
def pict_16384_wide_runs():
    # each row's two-byte runs of 129 bytes land in the empty buffer
    row = bytes([0x81, 0x7f]) * 16
    return pict_direct_bits(16384, 16384, (16384 * 4) & 0x7fff, struct.pack('>H', len(row)) + row)
def pict_quicktime_jpeg():
    # the empty-scan JPEG above behind the QuickTime opcode
    jpeg = jpeg_empty_scan()
    return pict_header(16384, 16384) + struct.pack('>HI', 0x8200, 68 + len(jpeg)) + b'\0' * 68 + jpeg
# Targa: FreeImage does not stop a run-length packet at the picture's last pixel.
def tga_packet_past_last_pixel():
    # grey, 1 x 4 (rows padded to 4 bytes): packets of 3 and 4 pixels, the
    # second passing FreeImage's guard, which counts a pixel a byte
    return struct.pack('<BBBHHBHHHHBB', 0, 0, 11, 0, 0, 0, 0, 0, 1, 4, 8, 0) + bytes([0x82, 0x80, 0x83, 0x80])
# TIFF codings without a stated least size, declaring 16384 x 16384 in one
# strip over 512 bytes: RGBA 16 bits a sample, the Log codings in their own
# photometric kinds.
def tiff_coded(compression, photometric=2, bits=16, samples=4):
    n = 11 + (samples == 4)
    ifd = 8
    bits_at = ifd + 2 + n * 12 + 4
    data_at = bits_at + 2 * samples
    E = lambda tag, typ, cnt, val: struct.pack('<HHI', tag, typ, cnt) + val
    depth = E(258, 3, samples, struct.pack('<I', bits_at)) if samples > 2 else E(258, 3, samples, struct.pack('<HH', bits, bits))
    entries = [
        E(256, 4, 1, struct.pack('<I', 16384)),
        E(257, 4, 1, struct.pack('<I', 16384)),
        depth,
        E(259, 3, 1, struct.pack('<HH', compression, 0)),
        E(262, 3, 1, struct.pack('<HH', photometric, 0)),
        E(273, 4, 1, struct.pack('<I', data_at)),
        E(277, 3, 1, struct.pack('<HH', samples, 0)),
        E(278, 4, 1, struct.pack('<I', 16384)),
        E(279, 4, 1, struct.pack('<I', 512)),
        E(284, 3, 1, struct.pack('<HH', 1, 0)),
        E(339, 3, 1, struct.pack('<HH', 1, 0)),
    ]
    if samples == 4:
        entries.insert(10, E(338, 3, 1, struct.pack('<HH', 2, 0)))
    assert len(entries) == n
    b = b'II*\0' + struct.pack('<I', ifd) + struct.pack('<H', n) + b''.join(entries) + b'\0' * 4
    return b + struct.pack('<%dH' % samples, *[bits] * samples) + bytes(range(256)) * 2
tiff_codings = [('logluv', 34676, 32845, 16, 3), ('sgilog24', 34677, 32845, 16, 3), ('pixarlog', 32909, 2, 16, 4),
                ('webp', 50001, 2, 16, 4), ('lerc', 34887, 2, 16, 4), ('jbig', 34661, 2, 16, 4),
                ('logl', 34676, 32844, 16, 1), ('ccitt-rlew', 32771, 2, 16, 4), ('thunderscan', 32809, 2, 16, 4),
                ('next', 32766, 2, 16, 4)]
# JPEG 2000 codestreams the decode budget held by pixels alone: 64 components
# at 4096 x 4096, and 255 x 255 in tiles of one pixel (65025 tiles).
def j2k_codestream(size, components, tile):
    siz = struct.pack('>HIIIIIIIIH', 0, size, size, 0, 0, tile, tile, 0, 0, components) + b'\x07\x01\x01' * components
    cod = struct.pack('>BBHBBBBBB', 0, 0, 1, 1, 0, 4, 4, 0, 1)
    qcd = b'\x40' + b'\x40'
    def marker(m, d):
        return b'\xff' + bytes([m]) + struct.pack('>H', len(d) + 2) + d
    packets = b'\0' * components
    sot = b'\xff\x90' + struct.pack('>HHIBB', 10, 0, 12 + 2 + len(packets), 0, 1)
    return (b'\xff\x4f' + marker(0x51, siz) + marker(0x52, cod) + marker(0x5c, qcd) + sot + b'\xff\x93' +
            packets + b'\xff\xd9')
import os
os.chdir(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "hostile"))
for name, b in [('freeimage-tiff-rgba16-slong-16384-square.tif', tiff_rgba16_slong()),
                ('freeimage-bigtiff-rgba16-16384-square.tif', bigtiff_rgba16()),
                ('freeimage-png-16384-square-one-row.png', png_one_row()),
                ('freeimage-jpeg-16384-square-empty-scan.jpg', jpeg_empty_scan()),
                ('freeimage-pcx-16384-square-rle.pcx', pcx_rle()),
                ('freeimage-sgi-16384-square-verbatim.sgi', sgi_verbatim()),
                ('freeimage-ras-16384-square-rgb.ras', ras_rgb()),
                ('freeimage-iff-16384-square-24-planes.iff', iff_24_planes()),
                ('freeimage-cut-16384-square.cut', cut_runs()),
                ('freeimage-dds-16384-square-dxt1.dds', dds_dxt1()),
                ('freeimage-xbm-16384-square.xbm', xbm_text()),
                ('freeimage-xpm-16384-square.xpm', xpm_text()),
                ('freeimage-wbmp-16384-square.wbmp', wbmp_plain()),
                ('freeimage-bmp-rle8-16384-square-end-of-bitmap.bmp', bmp_rle8_end_of_bitmap()),
                ('freeimage-exr-16384-square-zip-chunk-table-cut.exr', exr_zip_half_rgba()),
                ('freeimage-webp-lossy-16383-square.webp', webp_lossy()),
                ('freeimage-webp-lossless-16384-square.webp', webp_lossless()),
                ('freeimage-jpeg-arithmetic-16384-square.jpg', jpeg_arithmetic()),
                ('freeimage-j2k-16384-square-empty-packets.j2k', j2k_empty_packets()),
                ('freeimage-jp2-16384-square-empty-packets.jp2', jp2_empty_packets()),
                ('freeimage-exr-16384-square-piz-tiny-chunks.exr', exr_piz_full_chunk_table()),
                ('freeimage-jng-16384-square-empty-scan.jng', jng_empty_scan()),
                ('freeimage-mng-16384-square-png-one-row.mng', mng_png_one_row()),
                ('freeimage-pict-16384-wide-runs-past-row-buffer.pct', pict_16384_wide_runs()),
                ('freeimage-pict-quicktime-jpeg-16384-square-empty-scan.pct', pict_quicktime_jpeg()),
                ('freeimage-tga-rle-packet-past-last-pixel.tga', tga_packet_past_last_pixel()),
                ('freeimage-bmp-rle4-16384-square-deltas.bmp', bmp_rle4_deltas()),
                ('freeimage-gif-16384-square-old-lzw-minimum.gif', gif_16384_square_old_minimum()),
                ('freeimage-jng-signature-alone.jng', b'\x8bJNG\r\n\x1a\n')] + [
                ('freeimage-tiff-%s-16384-square.tif' % name, tiff_coded(*coding)) for name, *coding in tiff_codings] + [
                ('freeimage-j2k-64-components-4096-square.j2k', j2k_codestream(4096, 64, 4096)),
                ('freeimage-j2k-one-pixel-tiles-255-square.j2k', j2k_codestream(255, 3, 1))]:
    open(name, 'wb').write(b)
    print(name, len(b))
