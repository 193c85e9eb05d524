// The look-up table's files: the toolkit's own .tllut (JSON), .cube text and
// an ICC input profile whose A2B0 tag carries the table. Files are written
// under a temporary name and renamed.

#include "tl/colour/lut_rgba_variable.h"

#include "tl/colour/cms_handles.h"
#include "tl/core/timer.h"
#include "tl/net/json.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>
#include <QTextStream>
#include <QUuid>

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace tl {

namespace {

constexpr std::size_t full_count = 16777216; // 256^3
// 4096 x 4096 is 16777216, so the full table fills a square image with one 4-byte pixel for each
// entry and no pixel left over.
constexpr int full_side = 4096;

std::string utf8(QString const& s) { return s.toUtf8().toStdString(); }

// An identity table of 2 points on the 0..1 scale.
void make_identity_2(lut_rgba_variable& lut)
{
    lut.edge_length = 2;
    lut.values.assign(8, lut_node{});
    // Channel 0 takes the blue index and channel 2 the red one, so node (1, 0, 0) becomes {0, 0,
    // 1, 1}. The writers below rely on this blue-first order when they swap channels 2 and 0 on
    // output.
    for (int r = 0; r < 2; ++r)
        for (int g = 0; g < 2; ++g)
            for (int b = 0; b < 2; ++b)
                lut.node(r, g, b) = lut_node{{float(b), float(g), float(r), 1.f}};
}

} // namespace

// Returns true only once commit() has renamed the temporary file. Any earlier return drops it, so
// a file already at path keeps its old contents.
bool lut_rgba_variable::save_as_tllut(QString const& path, QString const& name, QString const& program_name,
                                      QString const& author_name) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    timer t("save_as_tllut", timer_options::printed());
    json::value document = json::value::make_object();
    auto& members = document.members();
    members.emplace_back("name", json::value(utf8(name)));
    members.emplace_back("uuid", json::value(utf8(QUuid::createUuid().toString())));
    members.emplace_back("title", json::value(title));
    members.emplace_back("program_name", json::value(utf8(program_name)));
    members.emplace_back("author_name", json::value(utf8(author_name)));
    members.emplace_back("edge_length", json::value(std::int64_t(edge_length)));
    // A complete 256-point table goes out as one PNG. Any other table is listed node by node.
    if (edge_length == 256 && values_full.count() == full_count) {
        // The image wraps the table's memory without copying it, so values_full must stay
        // unchanged until the PNG is encoded. The row stride is 4096 * 4 = 16384 bytes.
        QImage const packed(reinterpret_cast<uchar const*>(values_full.data()), full_side, full_side, full_side * 4,
                            QImage::Format_ARGB32);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        packed.save(&buffer, "PNG");
        // JSON strings cannot hold raw binary, so the PNG bytes are stored as Base64. PNG is
        // lossless, so the packed entries come back bit for bit.
        members.emplace_back("values_full", json::value(png.toBase64().toStdString()));
        t.step("values_full create PNG");
    } else {
        json::value::elements_type nodes;
        nodes.reserve(values.size());
        for (lut_node const& v : values)
            nodes.emplace_back(json::value::elements_type{double(v.c[0]), double(v.c[1]), double(v.c[2]),
                                                          double(v.c[3])});
        members.emplace_back("values", json::value(std::move(nodes)));
        t.step("values");
    }
    std::string const text = document.to_json(true, 0, "%f");
    t.step("print JSON");
    // A short write returns before commit(), which discards the temporary file.
    if (file.write(text.data(), qint64(text.size())) != qint64(text.size()))
        return false;
    return file.commit();
}

// There is no return value, so the outcome shows in the table itself. A file that cannot be
// opened, or whose top value is not an object, leaves it untouched. A refused size or node list
// sets edge_length to 0.
void lut_rgba_variable::load_tllut(QString const& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QByteArray const bytes = file.readAll();
    json::value const document = json::interpret(bytes.toStdString());
    if (document.kind() != json::type::object)
        return;

    // The members are walked twice because they may come in any order, and the size must be known
    // before either kind of value list is read. A file without edge_length keeps the table's
    // present size as n.
    std::int64_t n = edge_length;
    for (auto const& m : document.members()) {
        if (m.first == "title")
            title = m.second.kind() == json::type::string ? m.second.as_string() : std::string();
        else if (m.first == "edge_length")
            n = m.second.kind() == json::type::integer ? m.second.as_int() : 1;
    }
    // Checked before n^3 nodes are reserved: a table has 2 to 256 points.
    if (n < 2 || n > 256) {
        edge_length = 0;
        return;
    }
    edge_length = std::uint32_t(n);
    values.clear();
    for (auto const& m : document.members()) {
        if (n == 256 && m.first == "values_full" && m.second.kind() == json::type::string) {
            QByteArray const png = QByteArray::fromBase64(QByteArray::fromStdString(m.second.as_string()));
            QImage const image = QImage::fromData(png);
            // A PNG that fails to decode gives a null image of width 0 and is refused here too.
            // The format must match because the rows are copied as raw 4-byte entries without
            // conversion.
            if (image.width() != full_side || image.height() != full_side || image.format() != QImage::Format_ARGB32) {
                // Emptying the table makes the count check after the loop fail, which puts the
                // 2-point identity in its place.
                values_full = lut_packed_table();
                break;
            }
            values_full.allocate(full_count);
            // The target offset counts entries while the copy length counts bytes: row 1 starts at
            // entry 4096 and takes 16384 bytes.
            for (int y = 0; y < full_side; ++y)
                std::memcpy(values_full.data() + std::size_t(y) * full_side, image.constScanLine(y), full_side * 4);
        } else if (n != 256 && m.first == "values" && m.second.kind() == json::type::array) {
            // Room for the nodes the file lists, never more: a short file may claim any size.
            auto const& nodes = m.second.elements();
            values.reserve(std::min(std::size_t(n * n * n), nodes.size()));
            for (auto const& e : nodes) {
                // A malformed node is skipped, not replaced, so the list ends up short. With n = 2
                // and one bad node among 8, 7 remain and the length check below rejects the table.
                if (e.kind() != json::type::array || e.elements().size() != 4)
                    continue;
                // The order the writer uses: c0, c1, c2, c3.
                lut_node node;
                for (int c = 0; c < 4; ++c) {
                    auto const& v = e.elements()[std::size_t(c)];
                    // Any value that is not a floating-point one, integers included, is read as 0.
                    node.c[c] = v.kind() == json::type::floating ? float(v.as_double()) : 0.f;
                }
                values.push_back(node);
            }
        }
    }
    // For 256 points the fallback is a working 2-point table, not an empty one, and edge_length
    // changes from 256 to 2 with it.
    if (n == 256 && values_full.count() != full_count) {
        make_identity_2(*this);
        return;
    }
    // A node list of another length than n^3 is no table of that size.
    if (n != 256 && values.size() != std::size_t(n * n * n)) {
        edge_length = 0;
        values.clear();
    }
}

// Samples the table on a 17 or 32 point grid and writes one text line per point. Other sizes are
// refused before the file is opened, so nothing on disk is touched.
bool lut_rgba_variable::save_as_cube(QString const& path, unsigned size, std::string const& generator,
                                     QString const& author) const
{
    if (size != 17 && size != 32)
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QTextStream out(&file);
    QString header = QStringLiteral("#Generated by: Tessaloom");
    if (!generator.empty())
        header += QStringLiteral(" - ") + QString::fromStdString(generator);
    if (!author.isEmpty())
        header += QStringLiteral(" - Author: ") + author;
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole path. The last extension is
    // then cut for the title: "/a/warm.v2.cube" gives "warm.v2".
    QString const name = path.mid(path.lastIndexOf('/') + 1);
    int const dot = name.lastIndexOf('.');
    out << header << "\n";
    out << "TITLE \"" << (dot < 0 ? name : name.left(dot)) << "\"\n";
    out << "LUT_3D_SIZE " << size << "\n";
    // Levels outside 0..1 are clamped to the nearest end.
    auto level = [](float v) {
        // Rounds to the nearest of 256 levels: 0.5 gives 128 and prints as 0.5020. The float is
        // limited to -1..256 before the cast because converting a float beyond the range of int is
        // undefined; 1.2 gives 306.5, then 256, then 255.
        int const q = std::clamp(int(std::min(std::max(v * 255.f + 0.5f, -1.f), 256.f)), 0, 255);
        return QString::number(double(q) / 255.0, 'f', 4);
    };
    // The factor is about 255 / 31, spreading the indices 0..31 over the levels 0..255: 1 maps to
    // 8, 16 to 132 and 31 to 255.
    auto grid = [](int x) { return std::min(255, int(std::lround(float(x) * 8.2258062f))); };
    int const n = int(size);
    // The .cube format wants red to change fastest, so i, the first coordinate, runs in the
    // innermost loop. Changing the nesting would swap the axes of the table.
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                lut_node const c = n == 17 ? value_at_17_grid(i, j, k) : value_at_256_grid(grid(i), grid(j), grid(k));
                // Nodes hold blue first, so the channels are written in reverse to give red,
                // green, blue.
                out << level(c.c[2]) << ' ' << level(c.c[1]) << ' ' << level(c.c[0]) << '\n';
            }
    // QTextStream buffers its text, so a write error may show in status() only after the flush.
    // The text must also reach the file before commit().
    out.flush();
    if (out.status() != QTextStream::Ok)
        return false;
    return file.commit();
}

namespace {

// Carries what the sampler needs through the callback's void pointer. It owns neither member, so
// both must outlive the sampling call.
struct sampler_context
{
    lut_rgba_variable const* lut;
    cmsHTRANSFORM to_xyz;
};

// Clamps before the cast, since converting an out-of-range float to an integer is undefined. The
// fraction is dropped: 0.5 gives 32767.
cmsUInt16Number to_16(float v) { return cmsUInt16Number(std::clamp(v * 65535.f, 0.f, 65535.f)); }

// Device RGB through the table, read as sRGB and converted to XYZ.
cmsInt32Number sample_tl_lut_rgba_variable(cmsUInt16Number const in[], cmsUInt16Number out[], void* cargo)
{
    auto const* ctx = static_cast<sampler_context const*>(cargo);
    lut_node const c = ctx->lut->value_at(in[0] / 65535.f, in[1] / 65535.f, in[2] / 65535.f);
    // The transform reads red first while the node holds blue first, hence the reversed channels.
    cmsUInt16Number rgb[3] = {to_16(c.c[2]), to_16(c.c[1]), to_16(c.c[0])};
    cmsDoTransform(ctx->to_xyz, rgb, out, 1);
    // A zero result would make Little CMS stop sampling and report failure.
    return TRUE;
}

// Hands ok back unchanged after logging a failure, so calls can be chained with && and the first
// failing step ends the chain.
bool check(bool ok, char const* what)
{
    if (!ok)
        qWarning("CMS check: '%s' failed.", what);
    return ok;
}

// Little CMS stores its own copy of the text in the profile, so the local one may be freed on
// return.
bool write_text_tag(cmsHPROFILE profile, cmsTagSignature signature, QString const& text)
{
    cms_mlu const mlu(cmsMLUalloc(nullptr, 1));
    if (!mlu)
        return false;
    return check(cmsMLUsetASCII(mlu.get(), "en", "US", qUtf8Printable(text)),
                 "cmsMLUsetASCII(mlu, lang, country, qUtf8Printable(text))") &&
           check(cmsWriteTag(profile, signature, mlu.get()), "cmsWriteTag(profile, signature, mlu)");
}

// The A2B0 pipeline: identity curves, the table as a 16-bit CLUT, identity curves.
bool write_a2b0(cmsHPROFILE profile, lut_rgba_variable const& lut)
{
    cms_profile const srgb(cmsCreate_sRGBProfile());
    cms_profile const xyz(cmsCreateXYZProfile());
    if (!check(srgb != nullptr, "srgb_profile") || !check(xyz != nullptr, "xyz_profile"))
        return false;
    // The 16-bit formats on both sides match the buffers the sampler passes. The flags turn off
    // the one-pixel cache and keep Little CMS from swapping the pipeline for a faster
    // approximation.
    cms_transform const rgb_to_xyz(cmsCreateTransform(srgb.get(), TYPE_RGB_16, xyz.get(), TYPE_XYZ_16,
                                                      INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE));
    if (!check(rgb_to_xyz != nullptr, "rgb_to_xyz"))
        return false;
    cms_pipeline const pipeline(cmsPipelineAlloc(nullptr, 3, 3));
    if (!pipeline)
        return false;

    // Little CMS links a stage into the pipeline before it checks the
    // result: the pipeline frees every stage passed to it, refused or not.
    auto insert = [&](cms_stage stage, char const* stage_name, char const* insert_text) {
        // A null stage fails the first check, so release() is reached only with a real stage to
        // hand over.
        return check(stage != nullptr, stage_name) &&
               check(cmsPipelineInsertStage(pipeline.get(), cmsAT_END, stage.release()), insert_text);
    };
    if (!insert(cms_stage(cmsStageAllocToneCurves(nullptr, 3, nullptr)), "input_identity_stage",
                "cmsPipelineInsertStage(pipeline, cmsAT_END, input_identity_stage)"))
        return false;

    sampler_context ctx{&lut, rgb_to_xyz.get()};
    // The CLUT has as many grid points per axis as the table, so each of its nodes falls on a
    // table point, up to 16-bit rounding. An edge of 33 gives 33^3 = 35937 nodes.
    cms_stage lut_transform_stage(cmsStageAllocCLut16bit(nullptr, lut.edge_length, 3, 3, nullptr));
    // A failed allocation skips the sampling and is reported by insert() below under the stage's
    // name.
    if (lut_transform_stage &&
        !check(cmsStageSampleCLut16bit(lut_transform_stage.get(), sample_tl_lut_rgba_variable, (void*)&ctx, 0),
               "cmsStageSampleCLut16bit(lut_transform_stage, sample_tl_lut_rgba_variable, (void*)&ctx, 0)"))
        return false;
    if (!insert(std::move(lut_transform_stage), "lut_transform_stage",
                "cmsPipelineInsertStage(pipeline, cmsAT_END, lut_transform_stage)"))
        return false;
    if (!insert(cms_stage(cmsStageAllocToneCurves(nullptr, 3, nullptr)), "output_identity_stage",
                "cmsPipelineInsertStage(pipeline, cmsAT_END, output_identity_stage)"))
        return false;
    // The tag keeps a duplicate of the pipeline, so the local handle can free its own on return.
    return check(cmsWriteTag(profile, cmsSigAToB0Tag, pipeline.get()), "cmsWriteTag(profile, signature, pipeline)");
}

} // namespace

bool lut_rgba_variable::save_as_icc(QString const& path, std::string const&, QString const&, std::string const&) const
{
    // ICC stores the grid size of each CLUT axis in a single byte, so 255 points is the limit and
    // a 256-point table is refused.
    if (!usable() || edge_length > 255) {
        qWarning("Failed to add cmsSigAToB0Tag to profile.");
        return false;
    }
    // With null primaries and curves the profile gets no matrix or tone curves, which leaves the
    // A2B0 tag as its colour conversion.
    cms_profile const profile(cmsCreateRGBProfile(cmsD50_xyY(), nullptr, nullptr));
    if (!profile) {
        qWarning("Failed to create empty RGB ICC profile.");
        return false;
    }
    cmsHPROFILE const p = profile.get();
    cmsSetDeviceClass(p, cmsSigInputClass);
    cmsSetColorSpace(p, cmsSigRgbData);
    cmsSetPCS(p, cmsSigXYZData);
    cmsSetHeaderRenderingIntent(p, INTENT_PERCEPTUAL);
    cmsSetProfileVersion(p, 4.2);
    // Four ASCII letters packed with the first in the top byte, as ICC signatures are: 0x54736C6D.
    cmsSetHeaderManufacturer(p, cmsUInt32Number('T') << 24 | cmsUInt32Number('s') << 16 |
                                    cmsUInt32Number('l') << 8 | cmsUInt32Number('m'));
    if (!write_text_tag(p, cmsSigDeviceMfgDescTag, QStringLiteral("Tessaloom"))) {
        qWarning("Failed to set cmsSigDeviceMfgDescTag text.");
        return false;
    }
    QString const description = title.empty() ? QFileInfo(path).completeBaseName() : QString::fromStdString(title);
    if (!write_text_tag(p, cmsSigProfileDescriptionTag, description)) {
        qWarning("Failed to set cmsSigProfileDescriptionTag text.");
        return false;
    }
    if (!write_a2b0(p, *this)) {
        qWarning("Failed to add cmsSigAToB0Tag to profile.");
        return false;
    }
    // The ID is a hash over the profile's contents, so it has to be computed after the last tag
    // and header field are set.
    if (!cmsMD5computeID(p)) {
        qWarning("Failed to compute ICC profile id..");
        return false;
    }
    cmsUInt32Number size = 0;
    QByteArray bytes;
    // The first call, without a buffer, yields the size; the second fills the buffer. If either
    // fails, bytes stays or becomes empty and the one check below reports it.
    if (cmsSaveProfileToMem(p, nullptr, &size)) {
        bytes.resize(int(size));
        if (!cmsSaveProfileToMem(p, bytes.data(), &size))
            bytes.clear();
    }
    if (bytes.isEmpty()) {
        qWarning("Failed to save ICC profile to memory buffer.");
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning("Failed to open ICC profile file %s: %s (%d).", qUtf8Printable(path),
                 qUtf8Printable(file.errorString()), int(file.error()));
        return false;
    }
    qint64 written = 0;
    // write() may accept fewer bytes than offered, so the loop carries on from the first unwritten
    // byte until the whole profile is out.
    while (written < bytes.size()) {
        qint64 const n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n < 0) {
            qWarning("Failed to write to %s: %s (%d).", qUtf8Printable(path), qUtf8Printable(file.errorString()),
                     int(file.error()));
            file.cancelWriting();
            return false;
        }
        written += n;
    }
    // A failed flush is just logged here; the result comes from commit(), which refuses to rename
    // after a write error.
    if (!file.flush())
        qWarning("Failed to flush %s: %s (%d).", qUtf8Printable(path), qUtf8Printable(file.errorString()),
                 int(file.error()));
    return file.commit();
}

} // namespace tl
