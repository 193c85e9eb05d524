// Every committed corpus file, and every hostile file that once broke a
// parser, runs through the fuzz target entries on each test run.
#include "fuzz_targets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstring>

namespace corpus_replay_test {

// Hostile regression files by the target whose parser they once broke.
const char* targetOfHostileFile(const QString& name)
{
    const std::pair<const char*, const char*> prefixes[] = {
        {"fast-png-", "fpng_decode"}, {"png-header-", "fpng_decode"}, {"index-", "prompt_index"},
        {"prompt-zip-", "prompt_zip"}, {"proxy-reply-", "proxy_reply"}, {"freeimage-", "image_codec"},
        {"xmp-", "image_codec"},
    };
    for (const auto& [prefix, target] : prefixes)
        if (name.startsWith(QLatin1String(prefix)))
            return target;
    return nullptr;
}

QStringList filesIn(const QString& folder)
{
    QStringList paths;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files, QDir::Name))
        paths << info.absoluteFilePath();
    return paths;
}

std::string run(const vireo_fuzz::target& target, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "cannot read " + path.toStdString();
    const QByteArray bytes = file.readAll();
    return target.run(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
}

class CorpusReplay : public ::testing::TestWithParam<vireo_fuzz::target>
{
};

TEST_P(CorpusReplay, EveryFileIsHandledCleanly)
{
    const vireo_fuzz::target target = GetParam();
    QStringList paths = filesIn(QStringLiteral(VIREO_TEST_DIR "/../fuzz/corpus/") + target.name);
    EXPECT_FALSE(paths.isEmpty()) << "no seeds for " << target.name;
    for (const QString& path : filesIn(QStringLiteral(VIREO_TEST_DIR "/data/hostile"))) {
        const char* owner = targetOfHostileFile(QFileInfo(path).fileName());
        if (owner && std::strcmp(owner, target.name) == 0)
            paths << path;
    }
    // The empty input is every parser's first case.
    EXPECT_EQ(target.run(reinterpret_cast<const std::uint8_t*>(""), 0), "");
    for (const QString& path : paths)
        EXPECT_EQ(run(target, path), "") << path.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Targets, CorpusReplay, ::testing::ValuesIn(vireo_fuzz::all_targets),
                         [](const ::testing::TestParamInfo<vireo_fuzz::target>& info) { return info.param.name; });

// Each hostile file belongs to a target, so none is left out of the replay.
TEST(CorpusReplayFiles, EveryHostileFileHasATarget)
{
    for (const QString& path : filesIn(QStringLiteral(VIREO_TEST_DIR "/data/hostile"))) {
        const QString name = QFileInfo(path).fileName();
        if (name != QLatin1String("README.md")) {
            EXPECT_NE(targetOfHostileFile(name), nullptr) << name.toStdString();
        }
    }
}

} // namespace corpus_replay_test
