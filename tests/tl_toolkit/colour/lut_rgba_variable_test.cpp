/*
 * Checks a three-dimensional colour lookup table: sampling between its nodes, blurring, comparing
 * two tables, and saving and loading files. Several tests start from a table with known answers,
 * either an identity, which gives back the colour it is asked for, or a single spike, which shows
 * the weights of a blur as it spreads. Saved files are examined by other means than the class
 * itself, as text lines, as JSON or with Little CMS. Damaged files must leave a table that is
 * empty or usable, and files that are no table at all must change nothing.
 */
#include "tl/colour/lut_rgba_variable.h"
#include "image_bytes.h"
#include "tl/colour/cms_handles.h"
#include "tl/net/json.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace lut_rgba_variable_test {

// Node (r, g, b) holds (b, g, r, 1) / (n - 1): the identity on the 0..1 scale.
tl::lut_rgba_variable identity(int n)
{
    tl::lut_rgba_variable lut{static_cast<std::uint32_t>(n)};
    // Dividing by n - 1 puts the last node at exactly 1. n must be at least 2, or this divides by
    // zero.
    float const s = float(n - 1);
    for (int r = 0; r < n; ++r)
        for (int g = 0; g < n; ++g)
            for (int b = 0; b < n; ++b)
                lut.node(r, g, b) = tl::lut_node{{float(b) / s, float(g) / s, float(r) / s, 1.f}};
    return lut;
}

// A table of n points whose only non-zero node is the middle one, c0 = 1.
tl::lut_rgba_variable spike(int n)
{
    // n should be odd, so that n / 2 is the true middle: for 7 it is node 3, with three nodes on
    // either side.
    tl::lut_rgba_variable lut{static_cast<std::uint32_t>(n)};
    lut.node(n / 2, n / 2, n / 2).c[0] = 1.f;
    return lut;
}

// A tolerance of 0 asks for equal values. A failed assertion leaves only this helper, and the
// calling test goes on.
void expect_nodes_near(tl::lut_rgba_variable const& a, tl::lut_rgba_variable const& b, float tolerance)
{
    ASSERT_EQ(a.values.size(), b.values.size());
    for (std::size_t i = 0; i < a.values.size(); ++i)
        for (int c = 0; c < 4; ++c)
            ASSERT_NEAR(a.values[i].c[c], b.values[i].c[c], tolerance) << i << "/" << c;
}

// The file is closed when f goes out of scope, so the text is complete on disk before the returned
// path is used.
QString write_text(QTemporaryDir const& dir, QString const& name, QByteArray const& text)
{
    QString const path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

TEST(lut_rgba_variable, sampling)
{
    tl::lut_rgba_variable two(2);
    std::mt19937 gen(3);
    for (auto& v : two.values)
        for (float& c : v.c)
            c = float(gen() % 1000) / 1000.f;
    EXPECT_EQ(two.value_at(0, 0, 0), two.values.front());
    EXPECT_EQ(two.value_at(1, 1, 1), two.values.back());
    tl::lut_node const mid = two.value_at(0.5f, 0.5f, 0.5f);
    // The centre of a two-point table lies equally far from all eight corners, so each must count
    // for 1/8. An interpolation that uses only some of the corners would fail on these uneven
    // values.
    for (int c = 0; c < 4; ++c) {
        float mean = 0;
        for (auto const& v : two.values)
            mean += v.c[c] / 8;
        EXPECT_NEAR(mid.c[c], mean, 1e-6) << c;
    }

    tl::lut_rgba_variable const seventeen = identity(17);
    EXPECT_EQ(seventeen.value_at_17_grid(3, 9, 16), seventeen.node(3, 9, 16));
    // With 33 points each step of the 17-point grid covers two nodes, so position 8 falls exactly
    // on node 16 and needs no interpolation.
    tl::lut_rgba_variable const big = identity(33);
    EXPECT_EQ(big.value_at_17_grid(16, 16, 16), big.values.back());
    EXPECT_EQ(big.value_at_17_grid(8, 8, 8), big.node(16, 16, 16));
    // Each of these tables has 2^24 nodes of 16 bytes, 256 MiB, and both live until the statement
    // ends.
    EXPECT_EQ(identity(256).value_at_256_grid(1, 2, 3), identity(256).node(1, 2, 3));
    tl::lut_node const g = big.value_at_256_grid(255, 0, 128);
    // Level 255 is exactly 1. Red is checked in channel 2 and blue in channel 0, because the nodes
    // hold blue first.
    EXPECT_NEAR(g.c[2], 1.f, 1e-6);
    EXPECT_NEAR(g.c[0], 128.f / 255.f, 1e-5);

    // A table that is no table samples as zero instead of reading past its nodes.
    tl::lut_rgba_variable broken(17);
    broken.values.resize(10);
    EXPECT_EQ(broken.value_at(0.5f, 0.5f, 0.5f), tl::lut_node{});
}

TEST(lut_rgba_variable, spherical_blur)
{
    tl::lut_rgba_variable lut = spike(7);
    tl::lut_rgba_variable const before = lut;
    // A radius of zero or less must leave even the fourth channel alone, while a real blur sets it
    // to 255.
    lut.blur(0.f);
    lut.blur(-1.f);
    expect_nodes_near(lut, before, 0.f);

    // Radius 0.5: weights 1.5 centre, 0.5 faces, 1.5 - sqrt(2) edges, 0 corners.
    lut.blur(0.5f);
    // A neighbour weighs 1.5 minus its distance, and never less than 0. An edge neighbour is
    // sqrt(2) away and gets about 0.086, a corner at sqrt(3) gets nothing, and the sum is about
    // 5.53.
    float const edge = 1.5f - std::sqrt(2.f);
    float const total = 1.5f + 6 * 0.5f + 12 * edge;
    // With a single node of 1, the value at a node is the weight of the spike seen from there,
    // divided by the sum.
    EXPECT_NEAR(lut.node(3, 3, 3).c[0], 1.5f / total, 1e-6);
    EXPECT_NEAR(lut.node(4, 3, 3).c[0], 0.5f / total, 1e-6);
    EXPECT_NEAR(lut.node(4, 4, 3).c[0], edge / total, 1e-6);
    EXPECT_EQ(lut.node(4, 4, 4).c[0], 0.f);
    // The fourth channel is not blurred: it becomes 255 at every node, even though the spike table
    // held 0 there.
    EXPECT_EQ(lut.node(0, 0, 0).c[3], 255.f);

    tl::lut_rgba_variable flat(9);
    for (auto& v : flat.values)
        v = tl::lut_node{{0.25f, 0.5f, 0.75f, 1.f}};
    tl::lut_rgba_variable fast = flat;
    // Nodes at the border have fewer neighbours. Dividing by the weight of a full sphere would
    // darken them, so a flat table must come back flat right up to its corners.
    flat.blur(2.3f);
    fast.blur_fast_int(3);
    for (auto const* t : {&flat, &fast})
        for (auto const& v : t->values) {
            ASSERT_NEAR(v.c[0], 0.25f, 1e-5);
            ASSERT_NEAR(v.c[2], 0.75f, 1e-5);
            ASSERT_EQ(v.c[3], 255.f);
        }
}

TEST(lut_rgba_variable, separable_blurs)
{
    tl::lut_rgba_variable one = spike(5);
    one.blur_fast_int(1);
    // One pass with radius 1 weighs 0.25, 0.5, 0.25 along an axis, and the three passes multiply:
    // one step aside gives 0.25 x 0.5 x 0.5, the diagonal 0.25 x 0.25 x 0.25.
    EXPECT_FLOAT_EQ(one.node(2, 2, 2).c[0], 0.125f); // 0.5 x 0.5 x 0.5
    EXPECT_FLOAT_EQ(one.node(3, 2, 2).c[0], 0.0625f);
    EXPECT_FLOAT_EQ(one.node(3, 3, 3).c[0], 0.015625f);

    // Near a whole radius the integer blur is the whole result.
    tl::lut_rgba_variable a = spike(9), b = spike(9);
    a.blur_fast(2.05f, false);
    b.blur_fast_int(2);
    expect_nodes_near(a, b, 0.f);

    // Otherwise the two neighbouring integer blurs are mixed.
    auto mixed = [](float radius, int low, int high) {
        tl::lut_rgba_variable lo = spike(9), hi = spike(9);
        lo.blur_fast_int(low);
        hi.blur_fast_int(high);
        // The fraction above the lower radius is the share of the stronger blur: radius 2.5 takes
        // half of each, and 2.05 takes 0.05 of radius 3.
        float const f = radius - float(low);
        for (std::size_t i = 0; i < lo.values.size(); ++i)
            for (int c = 0; c < 4; ++c)
                lo.values[i].c[c] = lo.values[i].c[c] * (1 - f) + hi.values[i].c[c] * f;
        return lo;
    };
    tl::lut_rgba_variable c = spike(9);
    c.blur_fast(2.5f, false);
    expect_nodes_near(c, mixed(2.5f, 2, 3), 1e-6f);
    tl::lut_rgba_variable d = spike(9);
    d.blur_fast(0.5f, false);
    expect_nodes_near(d, mixed(0.5f, 0, 1), 1e-6f);
    tl::lut_rgba_variable e = spike(9);
    // The last argument turns off the shortcut for nearly whole radii, so the same 2.05 that gave
    // a plain radius 2 above is mixed here.
    e.blur_fast(2.05f, true);
    expect_nodes_near(e, mixed(2.05f, 2, 3), 1e-6f);
}

TEST(lut_rgba_variable, deviation)
{
    tl::lut_rgba_variable const a = identity(5);
    // The start values cannot be results, so a zero afterwards has really been written.
    float mean = -1, max = -1;
    a.deviation(a, mean, max, false);
    EXPECT_EQ(mean, 0.f);
    EXPECT_EQ(max, 0.f);
    // Tables of different size have no nodes in common to compare and are reported as fully
    // different, 1 for both numbers.
    a.deviation(identity(4), mean, max, false);
    EXPECT_EQ(mean, 1.f);
    EXPECT_EQ(max, 1.f);
    tl::lut_rgba_variable b = a;
    for (auto& v : b.values)
        v.c[3] = 0.5f;
    // With the last argument true the fourth channel is left out. With false its difference of 0.5
    // is spread over four channels, which gives a mean of 0.5 / 4 = 0.125.
    a.deviation(b, mean, max, true);
    EXPECT_EQ(mean, 0.f);
    EXPECT_EQ(max, 0.f);
    a.deviation(b, mean, max, false);
    EXPECT_FLOAT_EQ(mean, 0.125f);
    EXPECT_FLOAT_EQ(max, 0.5f);
}

TEST(lut_rgba_variable, cube_files)
{
    QTemporaryDir dir;
    tl::lut_rgba_variable const lut = identity(17);
    QString const refused = dir.filePath("x.cube");
    // An edge of 16 is refused before the file is created, so a failed save leaves nothing behind.
    EXPECT_FALSE(lut.save_as_cube(refused, 16, "", ""));
    EXPECT_FALSE(QFile::exists(refused));

    QString const path = dir.filePath("warm.night.cube");
    ASSERT_TRUE(lut.save_as_cube(path, 17, "", "Ann"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList const lines = QString::fromUtf8(f.readAll()).split('\n');
    ASSERT_EQ(lines.size(), 3 + 4913 + 1); // the last line break leaves an empty tail
    // An empty argument leaves out its part of the line together with the dash in front of it.
    EXPECT_EQ(lines[0], "#Generated by: Tessaloom - Author: Ann");
    // Only the last extension is removed from the file name to make the title.
    EXPECT_EQ(lines[1], "TITLE \"warm.night\"");
    EXPECT_EQ(lines[2], "LUT_3D_SIZE 17");
    EXPECT_EQ(lines[3], "0.0000 0.0000 0.0000");
    // The grid is sampled at levels of 255: the second point is level 16, and 16 / 255 gives
    // 0.0627, where an even step of 1 / 16 would give 0.0625.
    EXPECT_EQ(lines[4], "0.0627 0.0000 0.0000") << "red changes fastest";
    EXPECT_EQ(lines[3 + 4912], "1.0000 1.0000 1.0000");

    QString const plain = dir.filePath("warm");
    ASSERT_TRUE(identity(5).save_as_cube(plain, 32, "Studio", ""));
    QFile g(plain);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    QStringList const glines = QString::fromUtf8(g.readAll()).split('\n');
    EXPECT_EQ(glines[0], "#Generated by: Tessaloom - Studio");
    EXPECT_EQ(glines[1], "TITLE \"warm\"");
    EXPECT_EQ(glines.size(), 3 + 32 * 32 * 32 + 1);
    EXPECT_EQ(glines[4], "0.0314 0.0000 0.0000") << "grid level 8 of 255";

    // Levels outside 0..1 are clamped.
    tl::lut_rgba_variable wild = identity(17);
    // The node holds blue first and the file red first, so 1.5 and 2 become the leading ones and
    // the -3 of blue becomes the final zero.
    wild.values.front() = tl::lut_node{{-3.f, 2.f, 1.5f, 1.f}};
    ASSERT_TRUE(wild.save_as_cube(path, 17, "", ""));
    QFile h(path);
    ASSERT_TRUE(h.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(h.readAll()).split('\n')[3], "1.0000 1.0000 0.0000");
}

TEST(lut_rgba_variable, tllut_round_trip_and_hostile_files)
{
    QTemporaryDir dir;
    tl::lut_rgba_variable lut(17);
    std::mt19937 gen(9);
    for (auto& v : lut.values)
        for (float& c : v.c)
            c = float(gen() % 64) / 64.f; // exact in six decimals
    lut.title = "Warm";
    QString const path = dir.filePath("a.tllut");
    ASSERT_TRUE(lut.save_as_tllut(path, "name", "Vireo", "Ann"));

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    tl::json::value const doc = tl::json::interpret(f.readAll().toStdString());
    ASSERT_EQ(doc.kind(), tl::json::type::object);
    // The members are compared as a list, so the order in which the file names them is checked
    // too.
    std::vector<std::string> keys;
    for (auto const& m : doc.members())
        keys.push_back(m.first);
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "uuid", "title", "program_name", "author_name", "edge_length",
                                              "values"}));
    EXPECT_EQ(doc.find("edge_length")->as_int(), 17);
    EXPECT_EQ(doc.find("values")->elements().size(), 4913u);
    std::string const uuid = doc.find("uuid")->as_string();
    // 36 characters of the usual UUID text and the two braces around it.
    EXPECT_EQ(uuid.size(), 38u);
    EXPECT_EQ(uuid.front(), '{');

    // It starts with another size, so the 17 points can only come from the file.
    tl::lut_rgba_variable back(2);
    back.load_tllut(path);
    EXPECT_EQ(back.edge_length, 17u);
    EXPECT_EQ(back.title, "Warm");
    expect_nodes_near(back, lut, 0.f);

    struct hostile
    {
        char const* text;
        // The edge length expected after loading: 0 for a refused table, 2 for the fallback when
        // packed values cannot be used.
        std::uint32_t edge;
    };
    hostile const cases[] = {
        {R"({"edge_length": 1})", 0},
        {R"({"edge_length": 17.0})", 0},
        {R"({"edge_length": -5})", 0},
        {R"({"edge_length": 100000, "values": []})", 0}, // never reserves 10^15 nodes
        {R"({"edge_length": 2, "values": [[0.1, 0.2, 0.3, 0.4]]})", 0}, // not 8 nodes
        {R"({"edge_length": 256, "values_full": "AAAA"})", 2},
    };
    for (auto const& c : cases) {
        // The table starts with 3 points, a size no case expects, so one left unchanged would be
        // noticed.
        tl::lut_rgba_variable t(3);
        t.load_tllut(write_text(dir, "h.tllut", c.text));
        EXPECT_EQ(t.edge_length, c.edge) << c.text;
        EXPECT_TRUE(t.edge_length == 0 || t.usable()) << c.text;
    }
    // 32 bytes that claim a 255-point table (16.6 million nodes, 265 MB): refused
    // without room being made for nodes the file cannot hold.
    QByteArray const claim = R"({"edge_length": 255,"values":[]})";
    ASSERT_EQ(claim.size(), 32);
    tl::lut_rgba_variable claimed(3);
    claimed.load_tllut(write_text(dir, "claim.tllut", claim));
    EXPECT_EQ(claimed.edge_length, 0u);
    EXPECT_TRUE(claimed.values.empty());
    // The size alone would not show a large reservation that was made and then given up. The 27
    // nodes of the starting table stay well below this limit.
    EXPECT_LT(claimed.values.capacity(), 1000u);

    // Unreadable or not an object: nothing changes.
    tl::lut_rgba_variable same(3);
    // Both loads run on one table: neither a JSON array nor a missing file may clear what it
    // holds.
    same.load_tllut(write_text(dir, "n.tllut", "[1, 2]"));
    same.load_tllut(dir.filePath("missing.tllut"));
    EXPECT_EQ(same.edge_length, 3u);
    EXPECT_EQ(same.values.size(), 27u);

    // A packed image of the wrong size gives the 2-point fallback.
    QImage small(2048, 2048, QImage::Format_ARGB32);
    // The image holds 2048 x 2048 = 4194304 pixels, fewer than the 256^3 = 16777216 nodes it would
    // have to fill.
    small.fill(0);
    QByteArray const png = vireo_test::image_bytes(small);
    tl::lut_rgba_variable packed(3);
    packed.load_tllut(write_text(dir, "p.tllut",
                                 "{\"edge_length\": 256, \"values_full\": \"" + png.toBase64() + "\"}"));
    EXPECT_EQ(packed.edge_length, 2u);
    EXPECT_EQ(packed.values.size(), 8u);
}

TEST(lut_rgba_variable, icc_files)
{
    QTemporaryDir dir;
    tl::lut_rgba_variable const lut = identity(17);
    // The folder does not exist, and the failure must come back as false.
    EXPECT_FALSE(lut.save_as_icc(dir.filePath("missing/folder/x.icc")));

    QString const path = dir.filePath("My Lut.icc");
    ASSERT_TRUE(lut.save_as_icc(path));
    // Little CMS takes the name as bytes, so it is encoded the way the file system expects.
    tl::cms_profile const owned(cmsOpenProfileFromFile(QFile::encodeName(path).constData(), "r"));
    ASSERT_NE(owned, nullptr);
    cmsHPROFILE const profile = owned.get();
    EXPECT_EQ(cmsGetDeviceClass(profile), cmsSigInputClass);
    EXPECT_EQ(cmsGetColorSpace(profile), cmsSigRgbData);
    EXPECT_EQ(cmsGetPCS(profile), cmsSigXYZData);
    EXPECT_NEAR(cmsGetProfileVersion(profile), 4.2, 1e-6);
    char text[64] = {};
    // The description is the file name without its extension, with the space kept.
    cmsGetProfileInfoASCII(profile, cmsInfoDescription, "en", "US", text, sizeof(text));
    EXPECT_STREQ(text, "My Lut");
    EXPECT_TRUE(cmsIsTag(profile, cmsSigAToB0Tag));
    // The identity table reads device RGB as sRGB: white maps to the D50 white.
    tl::cms_profile const xyz(cmsCreateXYZProfile());
    // The perceptual intent makes Little CMS read the AToB0 tag, so the result passes through the
    // saved table.
    tl::cms_transform const t(cmsCreateTransform(profile, TYPE_RGB_16, xyz.get(), TYPE_XYZ_DBL, INTENT_PERCEPTUAL, 0));
    ASSERT_NE(t, nullptr);
    cmsUInt16Number white[3] = {65535, 65535, 65535};
    cmsCIEXYZ out;
    cmsDoTransform(t.get(), white, &out, 1);
    // In this connection space white has a Y of 1. The tolerance leaves room for rounding in the
    // table and the curves.
    EXPECT_NEAR(out.Y, 1.0, 0.01);
}

} // namespace lut_rgba_variable_test
