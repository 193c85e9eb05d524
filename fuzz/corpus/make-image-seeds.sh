#!/bin/sh
# Remakes the image targets' seeds: small pictures of every format the loader
# takes, each written by another program, in several codings and layouts.
# Debian 12 packages: imagemagick, libtiff-tools, netpbm, webp, gifsicle,
# libjpeg-turbo-progs, pngcrush, libopenjp2-tools, openexr, libjxr-tools.
# image_codec/NAME holds the file's bytes; image_file/NAME.bin the same bytes
# after the extension and a line end (the target's input). The files are
# committed; the tests never run this.
set -eu
cd "$(dirname "$0")"
corpus=$(pwd)
# PNG and JNG without the time of writing.
C="/usr/bin/convert -define png:exclude-chunk=date,time"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
mkdir out

# 16 x 16 sources: red by column, green by row, blue mixed; alpha falling
# from corner to corner; grey; two colours; 32 x 32 for the block codings.
$C -size 16x16 xc:black -channel R -fx 'i/15' -channel G -fx 'j/15' -channel B -fx '(i+j)/30' +channel \
   -depth 8 rgb.png
$C rgb.png \( -size 16x16 xc:black -fx '1-(i+j)/30' \) -alpha off -compose CopyOpacity -composite -depth 8 rgba.png
$C rgb.png -colorspace Gray -depth 8 grey.png
$C rgb.png -colorspace Gray -threshold 50% -type Bilevel bw.png
$C rgb.png -resize 32x32 rgb32.png
$C rgb.png -depth 8 rgb.ppm
$C rgba.png -depth 8 rgba.pam
$C grey.png -depth 8 grey.pgm
$C bw.png bw.pbm
$C rgb.png -type TrueColor BMP3:rgb.bmp
$C rgb32.png -depth 8 rgb32.ppm
$C rgb.png -colors 16 -type Palette -depth 8 palette.png

# ImageMagick.
$C rgb.png -type TrueColor BMP3:out/bmp-rgb24.bmp
$C rgba.png -type TrueColorAlpha BMP:out/bmp-rgba32-v5.bmp
$C palette.png -type Palette -compress RLE BMP3:out/bmp-pal8-rle8.bmp
$C rgba.png ICO:out/ico-rgba32.ico
$C rgb32.png -quality 85 out/jpeg-baseline-rgb.jpg
$C rgb32.png -colorspace Gray -quality 85 out/jpeg-grey.jpg
$C rgb32.png -colorspace CMYK -quality 85 out/jpeg-cmyk.jpg
$C rgb32.png -quality 85 -sampling-factor 1x1 out/jpeg-444.jpg
$C rgb32.png -quality 85 JNG:out/jng-rgb.jng
$C rgba.png -quality 85 JNG:out/jng-rgba.jng
$C -delay 10 rgb.png grey.png MNG:out/mng-two-frames.mng
$C rgb.png -depth 16 out/ppm-rgb16.ppm
$C rgb.png -type TrueColor PCX:out/pcx-rgb24.pcx
$C palette.png -type Palette PCX:out/pcx-pal8.pcx
$C rgb.png -type TrueColor SUN:out/ras-rgb24.ras
$C rgb.png -type TrueColor -compress None out/tga-rgb24.tga
$C rgba.png -compress RLE out/tga-rgba32-rle.tga
$C rgb.png -type TrueColor -compress None out/psd-rgb.psd
$C rgba.png -compress RLE out/psd-rgba-rle.psd
$C grey.png -type Grayscale out/psd-grey.psd
$C bw.png out/xbm-bilevel.xbm
$C palette.png out/xpm-pal16.xpm
$C rgb.png -type TrueColor -define dds:compression=none -define dds:mipmaps=0 out/dds-rgb-uncompressed.dds
$C rgb.png -define dds:compression=dxt1 -define dds:mipmaps=0 out/dds-dxt1.dds
$C rgba.png -define dds:compression=dxt5 -define dds:mipmaps=0 out/dds-dxt5.dds
$C rgb.png out/gif-rgb.gif
$C rgb.png out/hdr-rgbe.hdr
$C rgb.png -type TrueColor -compress RLE out/sgi-rgb-rle.sgi
$C rgb.png -type TrueColor -compress None out/sgi-rgb-verbatim.sgi
$C rgb.png out/pfm-rgb.pfm
$C rgb.png -type TrueColor out/pict-rgb.pict
$C bw.png out/wbmp-bilevel.wbmp
$C rgb.png PNG24:out/png-rgb8.png
$C rgba.png PNG32:out/png-rgba8.png
$C rgb.png -depth 16 PNG48:out/png-rgb16.png
$C palette.png PNG8:out/png-pal8.png
$C grey.png -interlace PNG out/png-grey-interlaced.png
$C rgba.png -define exr:color-type=RGBA out/exr-rgba-half.exr
$C rgb.png out/jp2-rgb.jp2
$C rgb.png out/j2k-rgb.j2k
$C rgb.png -define webp:lossless=true out/webp-lossless-im.webp

# libtiff's tiffcp: every coding on the kinds it takes, in strips, tiles and
# planes, both byte orders.
$C rgb.png -type TrueColor -depth 8 -compress None rgb8.tif
$C rgba.png -type TrueColorAlpha -depth 8 -compress None rgba8.tif
$C grey.png -type Grayscale -depth 8 -compress None grey8.tif
$C rgb.png -type TrueColor -depth 16 -compress None rgb16.tif
$C bw.png -type Bilevel -depth 1 -compress None bw.tif
$C palette.png -type Palette -compress None pal8.tif
$C rgb.png -colorspace CMYK -type ColorSeparation -depth 8 -compress None cmyk8.tif
$C rgb.png -type TrueColor -depth 32 -define quantum:format=floating-point -compress Zip \
   out/tiff-float32-zip-predictor.tif
tiffcp -c none rgb8.tif out/tiff-rgb8-none.tif
tiffcp -B -c lzw:2 rgb8.tif out/tiff-rgb8-lzw-predictor-be.tif
tiffcp -c zip -t -w 16 -l 16 rgba8.tif out/tiff-rgba8-zip-tiled.tif
tiffcp -c packbits -p separate rgb8.tif out/tiff-rgb8-packbits-planar.tif
tiffcp -c jpeg rgb8.tif out/tiff-rgb8-jpeg-ycbcr.tif
tiffcp -c jpeg:r rgb8.tif out/tiff-rgb8-jpeg-rgb.tif
tiffcp -c lzma grey8.tif out/tiff-grey8-lzma.tif
tiffcp -c zstd -r 4 rgb16.tif out/tiff-rgb16-zstd-strips.tif
tiffcp -c webp rgb8.tif out/tiff-rgb8-webp.tif
tiffcp -c lerc grey8.tif out/tiff-grey8-lerc.tif
tiffcp -c lzw pal8.tif out/tiff-pal8-lzw.tif
tiffcp -c zip cmyk8.tif out/tiff-cmyk8-zip.tif
tiffcp -c none out/tiff-float32-zip-predictor.tif out/tiff-float32-none.tif
tiffcp -c g3 bw.tif out/tiff-bilevel-g3.tif
tiffcp -c g3:2d:fill bw.tif out/tiff-bilevel-g3-2d.tif
tiffcp -B -c g4 bw.tif out/tiff-bilevel-g4-be.tif
tiffcp -c jbig bw.tif out/tiff-bilevel-jbig.tif

# netpbm.
cp rgb.ppm out/ppm-rgb8-raw.ppm
pnmtoplainpnm rgb.ppm > out/ppm-rgb8-plain.ppm
cp grey.pgm out/pgm-grey8-raw.pgm
pnmtoplainpnm grey.pgm > out/pgm-grey8-plain.pgm
cp bw.pbm out/pbm-bilevel-raw.pbm
pnmtoplainpnm bw.pbm > out/pbm-bilevel-plain.pbm
pamtopfm rgb.ppm > out/pfm-rgb-pamtopfm.pfm
pngtopam palette.png | ppmtobmp -bpp 4 > out/bmp-pal4-ppmtobmp.bmp
ppmtobmp -windows -bpp 24 rgb.ppm > out/bmp-rgb24-ppmtobmp.bmp
ppmtopcx -8bit rgb.ppm > out/pcx-pal8-ppmtopcx.pcx
ppmtopcx -24bit rgb.ppm > out/pcx-rgb24-ppmtopcx.pcx
pnmtorast -rle rgb.ppm > out/ras-pal-rle-pnmtorast.ras 2>/dev/null
ppmtotga -rgb rgb.ppm > out/tga-rgb24-rle-ppmtotga.tga
ppmtotga -rgb -norle rgb.ppm > out/tga-rgb24-ppmtotga.tga
pnmtosgi -rle rgb.ppm > out/sgi-rgb-rle-pnmtosgi.sgi
ppmtoilbm rgb.ppm > out/iff-ilbm-deep-ppmtoilbm.iff 2>/dev/null
pngtopam palette.png | ppmtoilbm -nocompress > out/lbm-ilbm-16-colours-ppmtoilbm.lbm
ppmtopict rgb.ppm > out/pict-ppmtopict.pct
pbmtog3 bw.pbm > out/g3-pbmtog3.g3
pbmtowbmp bw.pbm > out/wbmp-pbmtowbmp.wbmp
pbmtoxbm bw.pbm > out/xbm-pbmtoxbm.xbm
ppmtoxpm rgb.ppm > out/xpm-ppmtoxpm.xpm 2>/dev/null
pamtowinicon -pngthreshold=1 rgba.pam > out/ico-png-pamtowinicon.ico
pamtowinicon rgba.pam > out/ico-bmp-pamtowinicon.ico
pnmtojpeg --quality=60 rgb32.ppm > out/jpeg-pnmtojpeg.jpg

# libjpeg-turbo's jpegtran: the same picture in other codings.
jpegtran -progressive out/jpeg-baseline-rgb.jpg > out/jpeg-progressive.jpg
jpegtran -arithmetic out/jpeg-baseline-rgb.jpg > out/jpeg-arithmetic.jpg
jpegtran -progressive -arithmetic out/jpeg-baseline-rgb.jpg > out/jpeg-progressive-arithmetic.jpg
jpegtran -optimize -restart 1 out/jpeg-baseline-rgb.jpg > out/jpeg-optimised-restart.jpg
jpegtran -grayscale out/jpeg-baseline-rgb.jpg > out/jpeg-grayscale-jpegtran.jpg
jpegtran -rotate 90 -copy all out/jpeg-444.jpg > out/jpeg-rotated-jpegtran.jpg

# pngcrush.
pngcrush -q -rem alla -m 1 out/png-rgba8.png out/png-rgba8-pngcrush.png
pngcrush -q -c 0 -bit_depth 8 out/png-grey-interlaced.png out/png-grey-pngcrush.png

# gifsicle.
gifsicle -i out/gif-rgb.gif > out/gif-interlaced-gifsicle.gif
gifsicle --colors 4 out/gif-rgb.gif > out/gif-four-colours-gifsicle.gif
$C grey.png grey.gif
gifsicle -O2 --loopcount=0 --delay 10 out/gif-rgb.gif grey.gif > out/gif-animated-gifsicle.gif
gifsicle --transparent '#000000' out/gif-rgb.gif > out/gif-transparent-gifsicle.gif

# libwebp's cwebp.
cwebp -quiet -q 50 rgb.png -o out/webp-lossy.webp
cwebp -quiet -q 50 rgba.png -o out/webp-lossy-alpha.webp
cwebp -quiet -lossless -exact rgba.png -o out/webp-lossless-alpha.webp

# OpenJPEG's opj_compress (a 16 x 16 picture holds 3 resolutions).
opj_compress -i rgb.ppm -o out/j2k-lossless-opj.j2k -n 3 > /dev/null
opj_compress -i rgb32.ppm -o out/j2k-irreversible-tiled-opj.j2k -I -r 20 -t 16,16 -n 2 > /dev/null
opj_compress -i rgb32.ppm -o out/jp2-rpcl-sop-eph-opj.jp2 -p RPCL -SOP -EPH -n 3 > /dev/null
opj_compress -i grey.pgm -o out/jp2-grey-opj.jp2 -n 3 > /dev/null
opj_compress -i rgba.png -o out/jp2-rgba-opj.jp2 -n 3 > /dev/null

# OpenEXR's exrmaketiled: tiles in its codings.
for z in none rle zip piz pxr24 b44 dwaa; do
  exrmaketiled -t 8 8 -z $z out/exr-rgba-half.exr out/exr-tiled-$z.exr
done
exrmaketiled -m -t 8 8 out/exr-rgba-half.exr out/exr-mipmap.exr

# jxrlib's JxrEncApp.
JxrEncApp -i rgb.bmp -o out/jxr-lossless.jxr -q 1 > /dev/null
JxrEncApp -i rgb.bmp -o out/jxr-lossy.jxr -q 40 > /dev/null

for f in out/*; do
  name=${f#out/}
  cp "$f" "$corpus/image_codec/$name"
  { printf '%s\n' "${name##*.}"; cat "$f"; } > "$corpus/image_file/$name.bin"
done
