#!/bin/sh
# Remakes the picture fixtures from nothing, with ImageMagick 6, libtiff's,
# libwebp's and netpbm's tools (Debian 12: imagemagick, libtiff-tools, webp,
# netpbm). The files are committed; the tests never run this.
set -eu
cd "$(dirname "$0")"
C=/usr/bin/convert
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# 20 x 12 sources of 241 colours: red by column, green by row, blue mixed.
$C -size 20x12 xc:black -channel R -fx 'i*13/255' -channel G -fx 'j*21/255' \
   -channel B -fx '((i*7+j*11)%256)/255' +channel -depth 8 source-rgb.png
$C source-rgb.png \( -size 20x12 xc:black -fx '(255-j*15-i)/255' \) -alpha off \
   -compose CopyOpacity -composite -depth 8 source-rgba.png
$C source-rgb.png -colorspace Gray -depth 8 source-grey.png

# TIFF: ImageMagick writes one uncompressed strip of each kind; tiffcp lays
# it out. Byte order alternates so that each kind, compression and layout
# comes in both orders.
$C source-grey.png -type Grayscale -depth 8 -compress None "$tmp/grey8.tif"
$C source-rgb.png -type TrueColor -depth 8 -compress None "$tmp/rgb8.tif"
$C source-rgba.png -type TrueColorAlpha -depth 8 -compress None "$tmp/rgba8.tif"
$C source-rgb.png -type TrueColor -depth 16 -compress None "$tmp/rgb16.tif"
# tiffcp separates the planes of 8-bit samples only: planar bases come planar.
for kind in grey8 rgb8 rgba8 rgb16; do
  $C "$tmp/$kind.tif" -interlace plane -compress None "$tmp/$kind-planar.tif"
done
mkdir -p tiff
n=0
for kind in grey8 rgb8 rgba8 rgb16; do
  for compression in none lzw zip; do
    for layout in strip1 strips5 tiles planar; do
      case $layout in
        strip1) opts="-s -r 1" ;;
        strips5) opts="-s -r 5" ;;
        tiles) opts="-t -w 16 -l 16" ;;
        planar) opts="-p separate -s -r 5" ;;
      esac
      base=$kind
      [ $layout = planar ] && base=$kind-planar
      if [ $((n % 2)) = 0 ]; then order=le; flag=-L; else order=be; flag=-B; fi
      # shellcheck disable=SC2086
      tiffcp $flag -c $compression $opts "$tmp/$base.tif" "tiff/$order-$kind-$compression-$layout.tif"
      n=$((n + 1))
    done
    n=$((n + 1))
  done
done

# TIFF in the codings without a stated least size that tiffcp writes (it
# reads PixarLog, SGILog24, CCITT RLEW, ThunderScan and NeXT, but writes none).
mkdir -p tiff-codings
$C source-rgba.png -type TrueColorAlpha -depth 16 -compress None "$tmp/rgba16.tif"
$C source-rgb.png -type TrueColor -depth 32 -define quantum:format=floating-point "$tmp/rgbf.tif"
$C source-grey.png -depth 32 -define quantum:format=floating-point "$tmp/greyf.tif"
$C source-grey.png -threshold 50% -type Bilevel -depth 1 -compress None "$tmp/bilevel.tif"
for c in lzma webp lerc; do tiffcp -c $c "$tmp/rgb8.tif" tiff-codings/rgb8-$c.tif; done
for c in lzma lerc; do tiffcp -c $c "$tmp/rgba16.tif" tiff-codings/rgba16-$c.tif; done
tiffcp -c jbig "$tmp/bilevel.tif" tiff-codings/bilevel-jbig.tif
tiffcp -c sgilog "$tmp/rgbf.tif" tiff-codings/rgbf-logluv.tif
tiffcp -c sgilog "$tmp/greyf.tif" tiff-codings/greyf-logl.tif

# The other formats people drop into a project folder.
mkdir -p other
$C source-rgb.png -type TrueColor BMP3:other/rgb8.bmp
$C source-rgb.png -depth 8 other/rgb8.ppm
$C source-rgb.png -depth 16 other/rgb16.ppm
$C source-rgb.png other/rgb8.gif
cwebp -quiet -lossless -exact source-rgba.png -o other/rgba8-lossless.webp
# An animation of two lossy frames, the first with an alpha chunk: FreeImage
# shows the first frame, decoded by webpmux and dwebp for the reference.
img2webp -lossy -q 80 source-rgba.png source-rgb.png -o other/rgba8-animated-lossy.webp
webpmux -get frame 1 other/rgba8-animated-lossy.webp -o "$tmp/frame1.webp"
dwebp -quiet "$tmp/frame1.webp" -o other/rgba8-animated-lossy-decoded.png
$C source-rgba.png other/rgba8.psd
$C source-rgb.png -quality 92 -interlace JPEG other/rgb8-progressive.jpg
$C other/rgb8-progressive.jpg -depth 8 other/rgb8-progressive-decoded.png
# JPEG as cameras and other programs lay it out: grey, chroma sampled 2x2,
# 2x1 (4:2:2) and 1x1, CMYK (ImageMagick), luma sampled 4x2 (libjpeg-turbo's
# cjpeg, Debian 12: libjpeg-turbo-progs); progressive and arithmetic-coded by
# jpegtran, and by a jpegtran scan script of 100 scans, the most its scripts
# take (every luma coefficient in a scan of its own).
$C source-grey.png -quality 92 other/grey8.jpg
$C source-rgb.png -quality 92 -sampling-factor 2x2 other/rgb8-sampling-2x2.jpg
$C source-rgb.png -quality 92 -sampling-factor 4:2:2 other/rgb8-sampling-2x1.jpg
$C source-rgb.png -quality 92 -sampling-factor 1x1 other/rgb8-sampling-1x1.jpg
$C source-rgb.png -quality 92 -colorspace CMYK other/cmyk8.jpg
$C source-rgb.png ppm:- | cjpeg -quality 92 -sample 4x2,1x1,1x1 > other/rgb8-sampling-4x2.jpg
jpegtran -progressive -arithmetic other/rgb8-sampling-2x2.jpg > other/rgb8-progressive-arithmetic.jpg
{
  echo '0 1 2: 0 0 0 1;'
  echo '0 1 2: 0 0 1 0;'
  for k in $(seq 1 63); do echo "0: $k $k 0 1;"; done
  echo '1: 1 63 0 0;'
  echo '2: 1 63 0 0;'
  for k in $(seq 1 32); do echo "0: $k $k 1 0;"; done
  echo '0: 33 63 1 0;'
} > "$tmp/scans.txt"
jpegtran -scans "$tmp/scans.txt" other/rgb8-sampling-2x2.jpg > other/rgb8-progressive-100-scans.jpg
for f in other/grey8.jpg other/rgb8-sampling-*.jpg other/cmyk8.jpg other/rgb8-progressive-arithmetic.jpg \
    other/rgb8-progressive-100-scans.jpg; do
  $C "$f" -depth 8 "${f%.*}-decoded.png"
done
$C source-rgba.png -depth 16 other/rgba16.png
# Bilevel and 16-colour pictures FreeImage reads at 1 and 4 bits a pixel.
$C source-grey.png -threshold 50% -type Bilevel other/bilevel1.png
$C source-grey.png -threshold 50% -type Bilevel BMP3:other/bilevel1-bmp3.bmp
$C source-rgb.png -colors 16 -type Palette BMP3:other/palette4-bmp3.bmp
for f in other/bilevel1.png other/bilevel1-bmp3.bmp other/palette4-bmp3.bmp; do
  $C "$f" -depth 8 -type TrueColor "${f%.*}-decoded.png"
done

# Older and rarer formats FreeImage reads, one file of each coding that has a
# least size. Where the format keeps fewer colours or a lossy coding, the
# producer's decode is the reference (-decoded.png).
mkdir -p formats
$C source-rgb.png -type TrueColor formats/rgb8-rle.pcx
$C source-rgb.png -compress RLE formats/rgb8-rle.sgi
$C source-rgb.png -compress None formats/rgb8.sgi
$C source-rgb.png -type TrueColor formats/rgb8.ras
$C source-rgb.png -define dds:compression=none -define dds:mipmaps=0 formats/rgb8.dds
$C source-rgba.png -define dds:compression=dxt5 -define dds:mipmaps=0 formats/rgba8-dxt5.dds
$C source-rgb.png -define dds:compression=dxt1 -define dds:mipmaps=0 formats/rgb8-dxt1.dds
$C source-grey.png -threshold 50% formats/bilevel.xbm
$C source-grey.png -threshold 50% formats/bilevel.wbmp
$C source-rgb.png -colors 16 formats/palette.xpm
for c in None Zip Piz; do $C source-rgba.png -compress $c "formats/rgba16-$c.exr"; done
for f in formats/*-dxt*.dds formats/*.xbm formats/*.wbmp formats/*.xpm; do
  $C "$f" -depth 8 "${f%.*}-decoded.png"
done
$C source-grey.png -depth 8 pgm:- | python3 make-formats.py
# Codings without a least size: arithmetic-coded JPEG (libjpeg-turbo's
# jpegtran, Debian 12: libjpeg-turbo-progs), JPEG 2000 as a codestream and
# in JP2 boxes; and the PNG and JPEG streams that MNG and JNG carry.
$C source-rgb.png -quality 92 "$tmp/rgb8.jpg"
jpegtran -arithmetic "$tmp/rgb8.jpg" > formats/rgb8-arithmetic.jpg
$C source-rgb.png -quality 0 formats/rgb8-boxes.jp2
$C source-rgba.png -quality 0 formats/rgba8-codestream.j2k
$C source-rgb.png -quality 92 formats/rgb8-jpeg.jng
$C source-rgba.png -quality 92 formats/rgba8-jpeg.jng
$C source-rgb.png formats/rgb8-png.mng
# A float map as netpbm writes it: rows bottom to top, samples 0 to 1.
pngtopam source-rgb.png | pamtopfm > formats/rgb-float.pfm
# Run-length BMP (8 bits a pixel: ImageMagick writes no 4-bit runs), each row
# ended by a line end and the last by the bitmap's end after it.
mkdir -p bmp
$C source-rgb.png -compress RLE BMP3:bmp/rgb8-rle8.bmp
# Run-length Targa: colour-mapped (256 colours or fewer), 24 and 32 bits.
mkdir -p targa
$C source-rgb.png -compress RLE targa/rgb8-rle.tga
$C source-rgb.png -type TrueColor -compress RLE targa/rgb8-truecolour-rle.tga
$C source-rgba.png -compress RLE targa/rgba8-rle.tga
# PICT: ImageMagick writes a picture of 256 colours or fewer indexed, else
# 32-bit (DirectBitsRect) in three planes, four with alpha.
$C source-rgb.png formats/rgb8.pct
$C source-rgba.png formats/rgba8.pct
$C source-rgb.png -scale 400% formats/rgb8-wide.pct
$C source-rgb.png -colors 16 formats/palette16.pct
for f in formats/rgb8-arithmetic.jpg formats/*.jp2 formats/*.j2k formats/*.jng formats/rgb8-wide.pct \
    formats/palette16.pct; do
  $C "$f" -depth 8 "${f%.*}-decoded.png"
done

# Linear light (Radiance HDR): a program maps it to the screen its own way,
# so it has no reference picture.
mkdir -p linear
$C source-rgb.png linear/rgb.hdr

# The same tag in two groups, written by ExifTool.
mkdir -p metadata
$C -size 8x8 xc:gray60 metadata/description-png-and-xmp.png
exiftool -q -overwrite_original -PNG:Description="PNG text" -XMP-dc:Description="XMP" \
  metadata/description-png-and-xmp.png
# The PNG text written after the XMP: ExifTool then lists the PNG text alone.
$C -size 8x8 xc:gray60 metadata/description-xmp-then-png.png
exiftool -q -overwrite_original -XMP-dc:Description="XMP" metadata/description-xmp-then-png.png
exiftool -q -overwrite_original -PNG:Description="PNG text" metadata/description-xmp-then-png.png
$C -size 8x8 xc:gray60 metadata/city-iptc-and-xmp.jpg
exiftool -q -overwrite_original -IPTC:City="IPTC" -XMP-photoshop:City="XMP" -EXIF:Artist="EXIF" \
  -XMP-tiff:Artist="XMP" metadata/city-iptc-and-xmp.jpg
# A grey TIFF with the dates and texts libtiff reads at a length of their own,
# in its first directory and its Exif directory.
$C -size 30x20 xc:gray -depth 8 -compress None metadata/dates-in-exif.tif
exiftool -q -overwrite_original -IFD0:ModifyDate="2026:12:17 10:00:00" \
  -ExifIFD:DateTimeOriginal="2025:01:02 03:04:05" -ExifIFD:OffsetTime="+01:00" \
  -ExifIFD:ImageUniqueID="0123456789abcdef0123456789abcdef" metadata/dates-in-exif.tif
# ImageMagick's Photoshop file with a JPEG thumbnail and Exif data written by
# ExifTool.
$C source-rgb.png -resize 10x6 "$tmp/thumbnail.jpg"
$C source-rgba.png metadata/thumbnail-and-exif.psd
exiftool -q -overwrite_original "-PhotoshopThumbnail<=$tmp/thumbnail.jpg" \
  -ExifIFD:DateTimeOriginal="2025:01:02 03:04:05" metadata/thumbnail-and-exif.psd

# Pictures that compress close to deflate's best case, which must still open.
mkdir -p compressed
$C -size 2000x2000 xc:'#3a6ea5' -define png:color-type=2 -depth 8 -define png:compression-level=9 \
  compressed/plain-rgb-2000-square.png
# A plain-colour WebP whose 12.8 KB colour profile stands before the picture's
# chunk, so that its size is found only past the first few kilobytes.
$C -size 2000x2000 xc:'#3a6ea5' -profile /usr/share/color/icc/ghostscript/esrgb.icc -depth 8 "$tmp/esrgb.png"
cwebp -quiet -lossless -metadata icc "$tmp/esrgb.png" -o compressed/plain-rgb-2000-square-icc.webp
# The same colour as GIF, whose LZW codes pack at most 4096 pixels in 12 bits.
$C -size 2000x2000 xc:'#3a6ea5' compressed/plain-rgb-2000-square.gif
# 8000 x 8000 in a single colour, arithmetic-coded and as JPEG 2000: a few
# hundred bytes and a few kilobytes for 64 megapixels.
$C -size 8000x8000 xc:'#3a6ea5' -quality 75 "$tmp/plain-8000.jpg"
jpegtran -arithmetic "$tmp/plain-8000.jpg" > compressed/plain-rgb-8000-square-arithmetic.jpg
$C -size 8000x8000 xc:'#3a6ea5' -quality 0 compressed/plain-rgb-8000-square.jp2

# Previews of the formats without a reduced decode: small TIFF (8 and 16 bit,
# deflate) and lossless WebP, and an 8192 x 8192 plain-colour WebP of a few
# kilobytes whose decode would take 256 MB, past what a preview may.
mkdir -p preview
$C source-rgb.png -scale 300% -type TrueColor -depth 8 -compress Zip preview/rgb8-60x36.tif
$C source-rgb.png -scale 300% -type TrueColor -depth 16 -compress Zip preview/rgb16-60x36.tif
$C source-rgb.png -scale 300% -define webp:lossless=true preview/rgb8-60x36.webp
$C -size 8192x8192 xc:'#3a6ea5' -define webp:lossless=true preview/plain-rgb-8192-square.webp
