# Writes the IFF and Dr. Halo files of formats/ from a binary PGM on stdin
# (no program at hand writes either): python3 make-formats.py < grey.pgm
import struct, sys
data = sys.stdin.buffer.read()
fields = data.split(maxsplit=4)
assert fields[0] == b'P5' and fields[3] == b'255'
width, height = int(fields[1]), int(fields[2])
pixels = fields[4][:width * height]
rows = [pixels[y * width:(y + 1) * width] for y in range(height)]

def byterun1(line):
    # a run of up to 128 equal bytes in two, else literals of up to 128
    out, i = b'', 0
    while i < len(line):
        run = 1
        while i + run < len(line) and run < 128 and line[i + run] == line[i]:
            run += 1
        if run > 1:
            out += bytes([257 - run, line[i]])
            i += run
            continue
        j = i + 1
        while j < len(line) and j - i < 128 and (j + 1 >= len(line) or line[j + 1] != line[j]):
            j += 1
        out += bytes([j - i - 1]) + line[i:j]
        i = j
    return out

def chunk(kind, body):
    return kind + struct.pack('>I', len(body)) + body + (b'\0' if len(body) & 1 else b'')

# Interleaved bitmap, 8 planes, ByteRun1 a line, a grey colour map.
plane_bytes = (width + 15) // 16 * 2
body = b''
for row in rows:
    line = b''
    for plane in range(8):
        bits = bytearray(plane_bytes)
        for x, v in enumerate(row):
            if v >> plane & 1:
                bits[x // 8] |= 0x80 >> (x % 8)
        line += bytes(bits)
    body += byterun1(line)
bmhd = struct.pack('>HHhhBBBBHBBhh', width, height, 0, 0, 8, 0, 1, 0, 0, 1, 1, width, height)
cmap = b''.join(bytes([g, g, g]) for g in range(256))
form = b'ILBM' + chunk(b'BMHD', bmhd) + chunk(b'CMAP', cmap) + chunk(b'BODY', body)
open('formats/grey8-byterun1.iff', 'wb').write(b'FORM' + struct.pack('>I', len(form)) + form)

# Dr. Halo: rows of runs (a count with the top bit, then the byte) or
# literals, each row but the last ended by a zero.
def halo(line):
    out, i = b'', 0
    while i < len(line):
        run = 1
        while i + run < len(line) and run < 127 and line[i + run] == line[i]:
            run += 1
        if run > 1:
            out += bytes([0x80 | run, line[i]])
            i += run
        else:
            # FreeImage's reader takes literals of one byte only
            out += bytes([1]) + line[i:i + 1]
            i += 1
    return out
# The header: width, height, two reserved bytes, then each row's byte count
# (FreeImage skips them).
lines = [halo(row) for row in rows]
cut = struct.pack('<HHH', width, height, 0)
cut += b''.join(struct.pack('<H', len(line) + 1) + line + b'\0' for line in lines)[:-1]
open('formats/grey8.cut', 'wb').write(cut)
