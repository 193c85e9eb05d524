/*
 * Compares the model catalogue a service offers once it has credentials with a hand-written table,
 * then checks the ratio and edit-size lists that the models share. The service tests work through
 * the proxy fixture, while the ModelLists tests need no service and read aspect_ratio_data()
 * directly. Both meet in ratio_list() and edit_list(): a table row stores just an index, and the
 * accessor turns it into the list a model must hold. The row comparison therefore pins which list
 * a model gets, and the ModelLists tests pin what the lists contain.
 */
#include "proxy_fixture.h"

#include "aspect_ratio_data.h"

#include <QMap>
#include <QSet>

#include <algorithm>
#include <climits>

#include <cmath>

using tl::api_proxy::ai_model_info;
using tl::api_proxy::ai_model_type;
using tl::api_proxy::base_service;

namespace catalogue_test {
using namespace vireo_test;

// Expected values for one model, checked for exact equality. Lists and pixel limits are given
// through an index or a class name, so models that share them cannot drift apart in this table.
struct catalogue_row
{
    char const* id;
    char const* name;
    char const* vendor;
    ai_model_type type;
    int refs, min_width, min_height;
    // Zero marks an absent optional, as the real limits here are above zero, such as 0.06 or 0.25.
    // The test reads min_aspect alone to decide, so both must be zero or both set.
    float min_aspect, max_aspect; // 0: none
    char const* resolution_class;
    int ratio_list, edit_list; // -1: empty
    int max_dimension, max_pixels;
};

// The published catalogue, row by row.
catalogue_row const rows[] = {
        {"795b657a5c5dc749d7e387dd54401467f5d325cd", "Nano Banana", "google", ai_model_type::image, 1, 14, 14, 0.0f, 0.0f, "C1", 0, 0, 6000, 16800000},
        {"ce98ce45fec1246e12ab16ba8e68d0bc232d085b", "Nano Banana Pro 1K", "google", ai_model_type::image, 12, 14, 14, 0.0f, 0.0f, "C1", 0, 1, 6000, 16800000},
        {"f376c16d48e98325e71a140801a747609614ca35", "Nano Banana Pro 2K", "google", ai_model_type::image, 12, 14, 14, 0.0f, 0.0f, "C2", 0, 1, 6000, 16800000},
        {"e47945d8446a23ebd9035bf68069d709f0728797", "Nano Banana Pro 4K", "google", ai_model_type::image, 12, 14, 14, 0.0f, 0.0f, "C4", 0, 1, 6000, 16800000},
        {"4fe845ee993208c3a01a091bf6402f9745e49655", "Nano Banana 2 1K", "google", ai_model_type::image, 8, 14, 14, 0.0f, 0.0f, "C1", 1, 2, 6000, 16800000},
        {"aac18f1329559521955314f627692b0697550a7a", "Nano Banana 2 2K", "google", ai_model_type::image, 8, 14, 14, 0.0f, 0.0f, "C2", 1, 2, 6000, 16800000},
        {"0190abbd6627622005419bd6bde2e9e6ec8d9f66", "Nano Banana 2 4K", "google", ai_model_type::image, 8, 14, 14, 0.0f, 0.0f, "C4", 1, 2, 6000, 16800000},
        {"7192133c1bd25a179ff4230791641f0e1331130c", "Nano Banana 2 Lite", "google", ai_model_type::image, 12, 14, 14, 0.0f, 0.0f, "C1", 1, 3, 6000, 16800000},
        {"d70be7528a7a68d459e9793d43071ce79f5d4f28", "Nano Banana 2.1 1K", "google", ai_model_type::image, 8, 14, 14, 0.0f, 0.0f, "C1", 1, 4, 12288, 18874368},
        {"39c8564bc8501b0794d8869e0d58caa40528d92e", "Nano Banana 2.1 2K", "google", ai_model_type::image, 8, 14, 14, 0.0f, 0.0f, "C2", 1, 4, 12288, 18874368},
        {"3673e4dd29b431800967f722904bcb0a37f95d47", "Nano Banana 2.1 4K", "google", ai_model_type::image, 8, 14, 14, 0.0f, 0.0f, "C4", 1, 4, 12288, 18874368},
        {"8cee25fd3b05fd2e84fdeda1cee27f208393ec4d", "FLUX.1 Kontext", "bfl", ai_model_type::image, 0, 14, 14, 0.0f, 0.0f, "C1", 0, 5, 6000, 16800000},
        {"5c6918da55146ccb7820b4e452d2bd5a4dea7df2", "FLUX.2 Flex 2K", "bfl", ai_model_type::image, 8, 64, 64, 0.0f, 0.0f, "C2", 0, 5, 6000, 4000000},
        {"8cecb081e47ca7b3d12a714bce5a3e0ebf1b71a4", "FLUX.2 Pro 1K", "bfl", ai_model_type::image, 6, 64, 64, 0.0f, 0.0f, "C1", 0, 5, 6000, 1000000},
        {"62f437d1f2faa43194d67880e04321ea35210d43", "FLUX.2 Pro 2K", "bfl", ai_model_type::image, 6, 64, 64, 0.0f, 0.0f, "C2", 0, 5, 6000, 4000000},
        {"6930a5881d9fd56cf7768d05b41c8d1f571c923b", "FLUX.3 1K", "bfl", ai_model_type::image, 8, 256, 256, 0.25f, 4.0f, "C1", 2, 6, 6000, 16000000},
        {"bd3c55baf3d3b991d2d0aa6282605b5a5528df8a", "FLUX.3 2K", "bfl", ai_model_type::image, 8, 256, 256, 0.25f, 4.0f, "C2", 2, 6, 6000, 16000000},
        {"adc2e778dc4633e33b3353e57c6fa824d2a4c315", "FLUX.3 4K", "bfl", ai_model_type::image, 8, 256, 256, 0.25f, 4.0f, "C4", 2, 6, 6000, 16000000},
        {"7c2285fdeccb529d4bb2f47c277a439fc6017222", "Seedream 4", "bytedance", ai_model_type::image, 12, 14, 14, 0.33f, 3.0f, "C4o", 0, 7, 6000, 16800000},
        {"2bafb86ac96ee8ca32a195756fd68b62169f4e61", "Seedream 4.5", "bytedance", ai_model_type::image, 12, 14, 14, 0.0f, 0.0f, "C4o", 0, 8, 6000, 16800000},
        {"e2d470823155c71d04b5d8946dae76f5a3a31cdf", "Seedream 5.0 Flash 2k", "bytedance", ai_model_type::image, 8, 14, 14, 0.06f, 16.0f, "C2o", 0, 9, 6000, 36000000},
        {"727462fa302efe9a6b8ed7118ed0cef1e8af21c1", "Seedream 5.0 Pro 2k", "bytedance", ai_model_type::image, 8, 14, 14, 0.06f, 16.0f, "C2o", 0, 9, 6000, 36000000},
        {"672330f93bd5053f658f33478c74c27edf85f4f8", "GPT Image 1.5 Fast", "openai", ai_model_type::image, 12, 14, 14, 0.0f, 0.0f, "C1", 3, 10, 6000, 16800000},
        {"bc2210fe9a2c97750e97be8b20ac35cafcdbb816", "GPT Image 1.5 Standard", "openai", ai_model_type::image, 12, 14, 14, 0.0f, 0.0f, "C1", 3, 10, 6000, 16800000},
        {"81f15dd41cbb02b2ca66066c0ae08cc5bad754e0", "GPT Image 1.5 Complex", "openai", ai_model_type::image, 12, 14, 14, 0.0f, 0.0f, "C1", 3, 10, 6000, 16800000},
        {"f3ac9d87598370ee1b24b41fd2d3c86152faf7cf", "GPT Image 2 Fast 1K", "openai", ai_model_type::image, 12, 14, 14, 0.33f, 3.0f, "C1", 4, 11, 6000, 16800000},
        {"dd2279a5f65c3adc54a09d9af0639f45f3ab2459", "GPT Image 2 Standard 1K", "openai", ai_model_type::image, 12, 14, 14, 0.33f, 3.0f, "C1", 4, 11, 6000, 16800000},
        {"a39e99d6ba2c272c41a8fcc468ef2c6afb802049", "GPT Image 2 Complex 1K", "openai", ai_model_type::image, 12, 14, 14, 0.33f, 3.0f, "C1", 4, 11, 6000, 16800000},
        {"ceca9f26572efcfa214b4bbd0c566f48570fd6d8", "GPT Image 2 Standard 2.8K", "openai", ai_model_type::image, 12, 14, 14, 0.33f, 3.0f, "C28", 4, 12, 6000, 16800000},
        {"3f476c923761c71da5b2264e3beb43418ea4e700", "GPT Image 2 Complex 2.8K", "openai", ai_model_type::image, 12, 14, 14, 0.33f, 3.0f, "C28", 4, 12, 6000, 16800000},
        {"1b5635ae5a4863a801dbb28455bbb8df4a294101", "GPT Image 2.5 Fast 1K", "openai", ai_model_type::image, 12, 14, 14, 0.33f, 3.0f, "C1", 4, 11, 3840, 8294400},
        {"0588aad3142abd67c45aff4c7c391a97fc5ee2a3", "GPT Image 2.5 Standard 1K", "openai", ai_model_type::image, 12, 14, 14, 0.33f, 3.0f, "C1", 4, 11, 3840, 8294400},
        {"6e9ebb509132e394454d94b78a5e2e955e00609c", "GPT Image 2.5 Complex 1K", "openai", ai_model_type::image, 12, 14, 14, 0.33f, 3.0f, "C1", 4, 11, 3840, 8294400},
        {"d495dc2c73c98111180b16eb4e448fe55596e4bd", "GPT Image 2.5 Fast 2.8K", "openai", ai_model_type::image, 12, 14, 14, 0.33f, 3.0f, "C28", 4, 12, 3840, 8294400},
        {"523c2bf418aff2737cfcf13cbc99521285f22e9f", "GPT Image 2.5 Standard 2.8K", "openai", ai_model_type::image, 12, 14, 14, 0.33f, 3.0f, "C28", 4, 12, 3840, 8294400},
        {"676f02306a8f0b9f4e2b5470df8b39da311842f8", "GPT Image 2.5 Complex 2.8K", "openai", ai_model_type::image, 12, 14, 14, 0.33f, 3.0f, "C28", 4, 12, 3840, 8294400},
        {"8d925826ce222c831e8b0c65e005b96c3539b945", "Chat GPT 4.1", "openai", ai_model_type::text, 0, 14, 14, 0.0f, 0.0f, "CT", -1, -1, 6000, 16800000},
        {"a485b3ff1a3fa504a5a9153b2890f0cca8a828ca", "Claude Opus 4.8 Standard", "anthropic", ai_model_type::text, 0, 14, 14, 0.0f, 0.0f, "CT", -1, -1, 6000, 16800000},
        {"85d5d062e1706cba80af983070d2eb468f6f9168", "Claude Opus 4.8 Extended", "anthropic", ai_model_type::text, 0, 14, 14, 0.0f, 0.0f, "CT", -1, -1, 6000, 16800000},
        {"021fdb1f7f0626a66df43b933cc99037a65af191", "Chat GPT 6 Astra", "openai", ai_model_type::text, 0, 14, 14, 0.0f, 0.0f, "CT", -1, -1, 6000, 16800000},
        {"9035740f7ca70670956f0f3a834f971a2dc235a3", "Chat GPT 6.1 Sol", "openai", ai_model_type::text, 0, 14, 14, 0.0f, 0.0f, "CT", -1, -1, 6000, 16800000},
        {"c8f9050f7e057250dc662b6d3a7bfb9bb08969be", "Chat GPT 6 Luna", "openai", ai_model_type::text, 0, 14, 14, 0.0f, 0.0f, "CT", -1, -1, 6000, 16800000},
};

struct class_bounds
{
    char const* name;
    // The finite nonzero upper limits are 1.1 times the nominal area: 1.1 * 1048576 = 1153433.6,
    // whose nearest float is 1153433.625. Written out as that float, they can be compared with
    // EXPECT_EQ without a tolerance.
    float min, max, nominal;
    char const* label;
};

// C1, C2 and C4 join without gaps, each starting at the upper limit of the one before, and C4 is
// open at the top. C2o and C4o keep the nominal areas of C2 and C4 but start at 0, and C28 starts
// where C1 ends. Text models use CT, where all areas are 0.
class_bounds const classes[] = {
    {"C1", 0, 1153433.625f, 1048576, "1K"},
    {"C2", 1153433.625f, 4613734.5f, 4194304, "2K"},
    {"C4", 4613734.5f, INFINITY, 16777216, "4K"},
    {"C2o", 0, 4613734.5f, 4194304, "2K"},
    {"C4o", 0, INFINITY, 16777216, "4K"},
    {"C28", 1153433.625f, 9123840, 8294400, "2.8K"},
    {"CT", 0, 0, 0, "-"},
};

// Returns a reference to one of the shared lists, or to an empty list for a negative index. The
// empty list is static because the reference outlives the call. An index above 4 would read past
// the array, so callers have to stay within it.
QVector<tl::api_proxy::aspect_ratio> const& ratio_list(int i)
{
    auto const& d = tl::api_proxy::internal::aspect_ratio_data();
    static QVector<tl::api_proxy::aspect_ratio> const empty;
    QVector<tl::api_proxy::aspect_ratio> const* lists[] = {&d.ratio_list_0, &d.ratio_list_1, &d.ratio_list_2,
                                                          &d.ratio_list_3, &d.ratio_list_4};
    return i < 0 ? empty : *lists[i];
}

// Works like ratio_list() for the thirteen edit-size lists, which the tests below call S0 to S12
// in their traces. The highest valid index is 12.
QVector<QSize> const& edit_list(int i)
{
    auto const& d = tl::api_proxy::internal::aspect_ratio_data();
    static QVector<QSize> const empty;
    QVector<QSize> const* lists[] = {&d.edit_size_list_0, &d.edit_size_list_1, &d.edit_size_list_2,
                                     &d.edit_size_list_3, &d.edit_size_list_4, &d.edit_size_list_5,
                                     &d.edit_size_list_6, &d.edit_size_list_7, &d.edit_size_list_8,
                                     &d.edit_size_list_9, &d.edit_size_list_10, &d.edit_size_list_11,
                                     &d.edit_size_list_12};
    return i < 0 ? empty : *lists[i];
}

TEST_F(ProxyTest, CatalogueIsEmptyUntilCredentialsArriveThenHoldsEveryRow)
{
    EXPECT_TRUE(service.get_available_models().isEmpty());
    EXPECT_TRUE(service.get_available_models(ai_model_type::image).isEmpty());
    // The spy has to exist before ready(), because it records only signals emitted after its
    // creation. No wait follows, so the one build must be complete when ready() returns.
    QSignalSpy changed(&service, &base_service::available_models_changed);
    ready();
    EXPECT_EQ(changed.count(), 1);

    auto const all = service.get_available_models();
    // 36 image models and 6 text models make 42. Stopping on a wrong size also keeps first() and
    // last() below from running on an empty container.
    ASSERT_EQ(all.size(), 42);
    EXPECT_EQ(service.get_available_models(ai_model_type::image).size(), 36);
    EXPECT_EQ(service.get_available_models(ai_model_type::text).size(), 6);
    EXPECT_TRUE(service.get_available_models(ai_model_type::upscale_image).isEmpty());
    // The result is ordered by id, not by position in rows: 0190... is the lowest id in the table
    // and f3ac... the highest.
    EXPECT_EQ(all.first().name, "Nano Banana 2 4K");
    EXPECT_EQ(all.last().name, "GPT Image 2 Fast 1K");

    // Each of the 42 table ids is looked up in a catalogue of 42, and the ids differ, so the loop
    // also shows that no model is present beyond the table.
    for (catalogue_row const& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(all.contains(r.id));
        ai_model_info const& m = all[r.id];
        EXPECT_EQ(m.name, r.name);
        EXPECT_EQ(m.vendor, r.vendor);
        EXPECT_EQ(m.type, r.type);
        bool const image = r.type == ai_model_type::image;
        EXPECT_EQ(m.image_flag_1, image);
        EXPECT_EQ(m.image_flag_2, image);
        EXPECT_EQ(m.max_reference_images, r.refs);
        EXPECT_EQ(m.min_width, r.min_width);
        EXPECT_EQ(m.min_height, r.min_height);
        if (r.min_aspect > 0) {
            EXPECT_EQ(m.min_aspect, r.min_aspect);
            EXPECT_EQ(m.max_aspect, r.max_aspect);
        } else {
            EXPECT_FALSE(m.min_aspect.has_value());
            EXPECT_FALSE(m.max_aspect.has_value());
        }
        // Looks the class up by its text; QByteArray compares characters, where a plain == on two
        // char pointers would compare addresses.
        class_bounds const* cls = nullptr;
        for (class_bounds const& c : classes)
            if (QByteArray(c.name) == r.resolution_class)
                cls = &c;
        ASSERT_TRUE(cls);
        EXPECT_EQ(m.class_pixels_min, cls->min);
        EXPECT_EQ(m.class_pixels_max, cls->max);
        EXPECT_EQ(m.class_pixels_nominal, cls->nominal);
        EXPECT_EQ(m.class_label, cls->label);
        // List comparison covers length, order and every entry, so a model given the same sizes in
        // another order fails. Text models have index -1 and must hold empty lists.
        EXPECT_EQ(m.aspect_ratios, ratio_list(r.ratio_list));
        EXPECT_EQ(m.edit_sizes, edit_list(r.edit_list));
        EXPECT_EQ(m.max_dimension, r.max_dimension);
        EXPECT_EQ(m.max_pixels, r.max_pixels);
    }
}

TEST_F(ProxyTest, CatalogueBuildsOncePerSchedulingAndAgainOnNewCredentials)
{
    QSignalSpy changed(&service, &base_service::available_models_changed);
    // Called twice with no return to the event loop in between, so both requests must merge into
    // one build.
    service.refresh_model_info();
    service.refresh_model_info();
    // wait() reports only a signal emitted while it waits, so the build has to come from the event
    // loop and not from inside refresh_model_info().
    ASSERT_TRUE(changed.wait(5000));
    ASSERT_TRUE(run_pending_timers()); // a second build would be due by now
    EXPECT_EQ(changed.count(), 1);
    // Kept as a copy from before ready(), to show below that the models do not depend on which
    // credentials are set.
    auto const first = service.get_available_models();

    ready();
    changed.clear();
    service.set_auth("token-2", "account-2");
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_EQ(service.get_available_models(), first);
}

// Checks each list against the rules its entries obey: count, step, area, ratio, mirroring and
// order. The fixed lists S0, S5 and S10 are checked just for count and duplicates.
TEST(ModelLists, RatioAndEditSizeListsKeepTheirBoundsCountsAndOrder)
{
    using tl::api_proxy::aspect_ratio;
    int const ratio_counts[] = {10, 14, 15, 3, 12};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ratio_list(i).size(), ratio_counts[i]) << "R" << i;
    EXPECT_EQ(ratio_list(4)[5], aspect_ratio(3, 1));

    // Both sides of a size must be multiples of step; pmin to pmax bounds width times height and
    // rmin to rmax width divided by height, ends included. With mirrored set, each size needs its
    // transposed partner in the list.
    struct bounds { int count; int step; long pmin, pmax; double rmin, rmax; bool mirrored; };
    bounds const lists[] = {
        {33, 32, 0, 0, 0, 0, true},                             // S0 (fixed entries)
        {131, 16, 1047552, 1079808, 0.25, 4, true},
        {425, 1, 991232, 1081344, 0.125, 8, false},
        {331, 1, 991232, 1081344, 0.125, 8, false},
        {420, 1, 991232, 1081344, 0.125, 8, false},
        {17, 16, 0, 0, 0, 0, true},                             // S5 (fixed entries)
        {169, 16, 1003520, 1048576, 0.25, 4, true},
        {133, 32, 4085760, 4198400, 1184.0 / 3520, 3520.0 / 1184, true},
        {163, 64, 16343040, 16777216, 0.25, 4, true},
        {169, 16, 1021440, 1049600, 0.25, 4, true},
        {3, 512, 0, 0, 0, 0, true},                             // S10 (fixed entries)
        {93, 16, 1022976, 1048576, 592.0 / 1760, 1760.0 / 592, true},
        {205, 16, 4915200, 8294400, 1.0 / 3, 3, true},
    };
    for (int i = 0; i < 13; ++i) {
        SCOPED_TRACE("S" + std::to_string(i));
        QVector<QSize> const& list = edit_list(i);
        ASSERT_EQ(list.size(), lists[i].count);
        QSet<QPair<int, int>> seen;
        for (QSize const& s : list)
            seen.insert({s.width(), s.height()});
        EXPECT_EQ(seen.size(), list.size()); // no duplicates
        // The area limits of these three are 0, which no real size could meet, so the rule checks
        // are skipped.
        if (i == 0 || i == 5 || i == 10)
            continue;
        for (int k = 0; k < list.size(); ++k) {
            QSize const s = list[k];
            long const p = long(s.width()) * s.height();
            double const r = double(s.width()) / s.height();
            EXPECT_TRUE(s.width() % lists[i].step == 0 && s.height() % lists[i].step == 0) << s.width() << "x" << s.height();
            EXPECT_TRUE(p >= lists[i].pmin && p <= lists[i].pmax) << s.width() << "x" << s.height();
            // The small tolerance keeps a size that sits on the limit, such as 3520x1184 in S7,
            // from failing through rounding.
            EXPECT_TRUE(r >= lists[i].rmin - 1e-9 && r <= lists[i].rmax + 1e-9) << s.width() << "x" << s.height();
            if (lists[i].mirrored) {
                EXPECT_TRUE(seen.contains({s.height(), s.width()})) << s.width() << "x" << s.height();
            }
            // S2 begins at width 1008, climbs to 2928 and then starts again at 352. This exempts
            // that drop, 2928x367 followed by 352x2816, from the order check; the sizes on both
            // sides of it must still ascend.
            bool const wraps = i == 2 && k > 0 && list[k - 1].width() >= 1008 && s.width() < 1008;
            if (k > 0 && !wraps) {
                QSize const prev = list[k - 1];
                // Sorted by width, then by height, and strictly, so equal neighbours fail. In S1,
                // 528x1984 comes before 528x2000.
                EXPECT_TRUE(prev.width() < s.width() || (prev.width() == s.width() && prev.height() < s.height()))
                    << prev.width() << "x" << prev.height() << " before " << s.width() << "x" << s.height();
            }
        }
    }
    EXPECT_EQ(edit_list(7).first(), QSize(1184, 3456));
    EXPECT_EQ(edit_list(7).last(), QSize(3520, 1184));
    EXPECT_EQ(edit_list(8).first(), QSize(2048, 8000));
    EXPECT_EQ(edit_list(8).last(), QSize(8192, 2048));
    // This size meets the step, area and ratio rules of S8: 2880 and 5760 divide by 64, the area
    // is 16588800 and the ratio 0.5. It is absent all the same, so the list cannot be rebuilt from
    // those rules alone.
    EXPECT_FALSE(edit_list(8).contains(QSize(2880, 5760)));
    EXPECT_EQ(edit_list(9).first(), QSize(512, 2000));
    EXPECT_EQ(edit_list(1).first(), QSize(512, 2048));
    EXPECT_EQ(edit_list(1).last(), QSize(2048, 512));
    // S12 starts and ends on its area limits: 1280x3840 gives 4915200 and 3840x2160 gives 8294400.
    EXPECT_EQ(edit_list(12).first(), QSize(1280, 3840));
    EXPECT_EQ(edit_list(12).last(), QSize(3840, 2160));
    EXPECT_EQ(edit_list(2).first(), QSize(1008, 1040)); // starts at the wide entries
    EXPECT_EQ(edit_list(3).first(), QSize(352, 2816));
    EXPECT_TRUE(edit_list(4).contains(QSize(2816, 352)));
    int squares = 0;
    for (QSize const& s : edit_list(12))
        squares += s.width() == s.height();
    EXPECT_EQ(squares, 1);
}

TEST(ModelLists, EditSizeListsHoldTheirNamedEntriesAndEnds)
{
    using sizes = QVector<QSize>;
    struct ends { int list; sizes head, tail; };
    ends const rows[] = {
        {1, {{512, 2048}, {528, 1984}, {528, 2000}}, {{1984, 528}, {2000, 528}, {2048, 512}}},
        {2, {{1008, 1040}, {1008, 1057}, {1024, 1024}, {1024, 1040}}, {{992, 1073}}},
        {3, {{352, 2816}, {367, 2928}, {368, 2703}}, {{2921, 368}}},
        {4, {{352, 2816}, {367, 2928}, {368, 2703}}, {{2928, 367}}},
        {6, {{512, 2000}}, {{2048, 512}}},
        {11, {{592, 1728}}, {{1760, 592}}},
        {12, {{1280, 3840}, {1296, 3840}, {1312, 3840}}, {{3840, 2096}, {3840, 2128}, {3840, 2160}}},
    };
    for (ends const& r : rows) {
        SCOPED_TRACE("S" + std::to_string(r.list));
        QVector<QSize> const& list = edit_list(r.list);
        // Ensures that the two slices cannot overlap and that the start index of the tail is not
        // negative.
        ASSERT_GE(list.size(), r.head.size() + r.tail.size());
        EXPECT_EQ(list.mid(0, r.head.size()), r.head);
        EXPECT_EQ(list.mid(list.size() - r.tail.size()), r.tail);
    }

    // S2 wraps from its widest entry to its narrowest.
    QVector<QSize> const& s2 = edit_list(2);
    // indexOf() gives -1 for a missing entry. Requiring more than 0 covers that and also makes
    // wrap - 1 a valid index.
    int const wrap = s2.indexOf(QSize(352, 2816));
    ASSERT_GT(wrap, 0);
    EXPECT_EQ(s2[wrap - 1], QSize(2928, 367));
    EXPECT_EQ(s2[wrap + 1], QSize(367, 2928));
    EXPECT_TRUE(s2.contains(QSize(2816, 352)));

    // S2, S3 and S4 overlap without one containing another.
    auto const as_set = [](QVector<QSize> const& list) {
        QSet<QPair<int, int>> out;
        for (QSize const& s : list)
            out.insert({s.width(), s.height()});
        return out;
    };
    auto const s2_set = as_set(s2), s3_set = as_set(edit_list(3)), s4_set = as_set(edit_list(4));
    // A copy, because intersect() changes the set it is called on and s2_set is needed again
    // below. The 417 shared sizes leave 8 of the 425 in S2 and 3 of the 420 in S4 unshared.
    auto shared = s2_set;
    EXPECT_EQ(shared.intersect(s4_set).size(), 417);
    for (auto const* a : {&s2_set, &s3_set, &s4_set})
        for (auto const* b : {&s2_set, &s3_set, &s4_set})
            if (a != b) {
                EXPECT_FALSE(b->contains(*a));
            }

    // Near the square of S1, and one width's heights.
    QVector<QSize> const& s1 = edit_list(1);
    int const square = s1.indexOf(QSize(1024, 1024));
    ASSERT_GE(square, 0);
    EXPECT_EQ(s1.mid(square + 1, 2), (sizes{{1024, 1040}, {1040, 1024}}));
    // Picks out one width to fix its gaps. 576x1856 would also satisfy the step, area and ratio
    // rules of S1, with an area of 1069056, yet it is not in the list.
    sizes width_576;
    for (QSize const& s : s1)
        if (s.width() == 576)
            width_576.append(s);
    EXPECT_EQ(width_576, (sizes{{576, 1824}, {576, 1840}, {576, 1872}}));
}

// The bounds test above only shows that no size passes the area limits; here the smallest and
// largest areas must equal them, so the limits are known to be tight.
TEST(ModelLists, EditSizeListsReachTheirPixelBoundsWithFewHeightsPerWidth)
{
    // A most_heights of 0 means that no limit is checked. An only_square left as {} is an invalid
    // QSize, which marks a list without mirror symmetry and skips the check for squares.
    struct row { int list; long pixels_min, pixels_max; int most_heights; QSize only_square; };
    row const rows[] = {
        {1, 1047552, 1079808, 3, {1024, 1024}},
        {2, 991232, 1081344, 0, {}},
        {3, 991232, 1081344, 0, {}},
        {4, 991232, 1081344, 0, {}},
        {6, 1003520, 1048576, 4, {1024, 1024}},
        {11, 1022976, 1048576, 3, {1024, 1024}},
        {12, 4915200, 8294400, 0, {2880, 2880}},
    };
    for (row const& r : rows) {
        SCOPED_TRACE("S" + std::to_string(r.list));
        QVector<QSize> const& list = edit_list(r.list);
        long low = LONG_MAX, high = 0;
        QMap<int, int> heights;
        QVector<QSize> squares;
        bool mirrored = true;
        for (QSize const& s : list) {
            long const p = long(s.width()) * s.height();
            low = std::min(low, p);
            high = std::max(high, p);
            ++heights[s.width()];
            if (s.width() == s.height())
                squares.append(s);
            mirrored = mirrored && list.contains(s.transposed());
        }
        EXPECT_EQ(low, r.pixels_min);
        EXPECT_EQ(high, r.pixels_max);
        if (r.most_heights > 0) {
            for (auto it = heights.cbegin(); it != heights.cend(); ++it)
                EXPECT_LE(it.value(), r.most_heights) << "width " << it.key();
        }
        if (r.only_square.isValid()) {
            // Exactly one square may occur, for example 1024x1024 in S1 or 2880x2880 in S12, whose
            // area of 8294400 is also that list's upper limit.
            EXPECT_EQ(squares, QVector<QSize>{r.only_square});
        }
        EXPECT_EQ(mirrored, r.only_square.isValid()); // S2 to S4 are not mirror-symmetric
    }
    // Takes begin() and end() from two calls, which needs edit_list() to return a reference to the
    // same vector both times. As S12 is mirrored, a height limit of 3840 holds for its widths as
    // well.
    EXPECT_LE(std::max_element(edit_list(12).begin(), edit_list(12).end(),
                               [](QSize const& a, QSize const& b) { return a.height() < b.height(); })->height(),
              3840);
}

} // namespace catalogue_test
