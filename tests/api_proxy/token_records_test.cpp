/*
 * Checks the value behaviour of the price and token records: equality, assignment from the smaller
 * record to the fuller one, and the exact text they print for debugging.
 */
#include "token_info.h"

#include <QDebug>

#include <gtest/gtest.h>

namespace token_records_test {
using namespace tl::api_proxy;

TEST(TokenRecords, CompareAssignAndPrint)
{
    usage_price const a{tokens, static_pricing, 5, 1};
    EXPECT_NE(a, (usage_price{tokens, static_pricing, 5, 2}));
    EXPECT_EQ(a, (usage_price{tokens, static_pricing, 5, 1}));

    full_token_info full;
    full.prices.insert("m", a);
    token_info info;
    info.valid = true;
    info.subscription = "Studio";
    info.used = 3;
    info.limit = 9;
    // Assigning the plain record replaces the shared fields only; the price inserted before must
    // still be there afterwards.
    full = info;
    EXPECT_TRUE(full.valid);
    EXPECT_EQ(full.subscription, "Studio");
    EXPECT_EQ(full.used, 3);
    EXPECT_EQ(full.prices.value("m"), a);

    QString text;
    // The temporary QDebug is destroyed at the end of the statement, so the text is complete
    // before it is compared.
    QDebug(&text).nospace() << a;
    EXPECT_EQ(text.toStdString(), "UsagePrice<unit=tokens, mode=static_pricing, base_cost=5, per_input_image=1>");
    text.clear();
    QDebug(&text).nospace() << info;
    EXPECT_EQ(text.toStdString(), "TokenInfo<subscription=\"Studio\", used=3, limit=9>");
    text.clear();
    QDebug(&text).nospace() << full;
    EXPECT_TRUE(text.startsWith("TokenInfo<subscription=\"Studio\", used=3, limit=9>, prices=QMap((\"m\", UsagePrice<"))
        << text.toStdString();
}

} // namespace token_records_test
