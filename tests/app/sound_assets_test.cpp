// Every sound the program names is in the assets folder as a short 16-bit
// mono WAV that the sound players can load.
#include "app/splash_screen.h"
#include "core/translations.h"
#include "features/payments/payment_outcome.h"
#include "platform/sound_effects.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace qw {
namespace {

struct WavInfo {
    int format = 0, channels = 0, rate = 0, bits = 0;
    qint64 frames = 0;
    int peak = 0;  // largest sample, 0 for silence
};

// Reads a RIFF WAVE file chunk by chunk; nothing when its structure does not hold.
std::optional<WavInfo> readWav(const QByteArray& bytes, QString* why) {
    // Both readers take bytes at an offset without a bounds check, so each caller proves the range
    // first. The 12-byte test covers the RIFF size, the loop condition covers a chunk header, and
    // size >= 16 covers the fmt fields, whose last one ends at body + 16.
    const auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(bytes.constData() + at); };
    const auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
    if (bytes.size() < 12 || bytes.left(4) != "RIFF" || bytes.mid(8, 4) != "WAVE") {
        *why = QStringLiteral("no RIFF WAVE header");
        return std::nullopt;
    }
    // The RIFF size counts what follows its own eight bytes, so a file of 1000 bytes has to say
    // 992. A file cut off by a partial copy already fails here, before any chunk is looked at.
    if (u32(4) != quint32(bytes.size() - 8)) {
        *why = QStringLiteral("RIFF size %1 for a file of %2 bytes").arg(u32(4)).arg(bytes.size());
        return std::nullopt;
    }
    WavInfo info;
    bool haveFormat = false, haveData = false;
    // A chunk header is eight bytes, four of id and four of size. Fewer than eight bytes left at
    // the end stop the loop without an error.
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(at, 4);
        const qsizetype size = u32(at + 4), body = at + 8;
        if (body + size > bytes.size()) {
            *why = QStringLiteral("chunk %1 runs past the end").arg(QString::fromLatin1(id));
            return std::nullopt;
        }
        // For 22050 Hz, one channel and 16 bits the two derived fields must be 44100 bytes per
        // second and 2 bytes per frame. Chunks with other ids are stepped over.
        if (id == "fmt " && size >= 16) {
            info.format = u16(body);
            info.channels = u16(body + 2);
            info.rate = int(u32(body + 4));
            info.bits = u16(body + 14);
            // Byte rate and block align must agree with the rest, or players misread the data.
            if (u32(body + 8) != quint32(info.rate * info.channels * info.bits / 8) ||
                u16(body + 12) != info.channels * info.bits / 8) {
                *why = QStringLiteral("inconsistent byte rate or block align");
                return std::nullopt;
            }
            haveFormat = true;
        } else if (id == "data" && haveFormat && info.bits == 16 && info.channels > 0) {
            // A frame is one 16-bit sample for each channel, so 22050 bytes of mono data are 11025
            // frames, half a second. The branch needs the format first: a data chunk ahead of fmt
            // is skipped and the file ends up refused.
            info.frames = size / (2 * info.channels);
            // The bound i + 1 < size leaves out an odd last byte. Samples are widened to int
            // before std::abs, because -32768 has no positive counterpart in 16 bits.
            for (qsizetype i = 0; i + 1 < size; i += 2)
                info.peak = std::max(info.peak, std::abs(int(qFromLittleEndian<qint16>(bytes.constData() + body + i))));
            haveData = true;
        }
        // A chunk of 5 bytes with its body at 20 puts the next header at 26, not 25. Without the
        // pad byte the following id would be read one byte off.
        at = body + size + (size & 1);  // chunks are padded to even sizes
    }
    if (!haveFormat || !haveData) {
        *why = QStringLiteral("no fmt or data chunk");
        return std::nullopt;
    }
    return info;
}

TEST(SoundAssets, EveryNamedSoundIsAShortMonoWavInTheAssets) {
    struct Sound {
        QString path;
        int maxMs;
    };
    QList<Sound> sounds{{SplashScreen::soundAsset(), 1500}, {kOutcomeSuccessSound, 1000}, {kOutcomeFailedSound, 1000}};
    // The 60 ms limit also marks a sound as a key click: the loop below collects the files with
    // that limit for comparison, so no other sound may be given the same one.
    for (const QString& key : KeyClickPlayer::sounds()) sounds << Sound{key, 60};
    ASSERT_EQ(sounds.size(), 6);
    qint64 total = 0;
    QList<QByteArray> clicks;
    for (const Sound& s : sounds) {
        const QString file = assetsDir() + QLatin1Char('/') + s.path;
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        const QByteArray bytes = f.readAll();
        total += bytes.size();
        QString why;
        const std::optional<WavInfo> wav = readWav(bytes, &why);
        ASSERT_TRUE(wav) << s.path.toStdString() << ": " << why.toStdString();
        EXPECT_EQ(wav->format, 1) << s.path.toStdString() << " is plain PCM";
        EXPECT_EQ(wav->channels, 1) << s.path.toStdString();
        EXPECT_EQ(wav->rate, 22050) << s.path.toStdString();
        EXPECT_EQ(wav->bits, 16) << s.path.toStdString();
        // The rate check above only records a failure and goes on, so the divisor is kept at 1 or
        // more. The division rounds down: 1344 frames at 22050 Hz are 60.95 ms, count as 60 and
        // still pass a limit of 60.
        const qint64 ms = wav->frames * 1000 / std::max(1, wav->rate);
        EXPECT_GT(ms, 10) << s.path.toStdString();
        EXPECT_LE(ms, s.maxMs) << s.path.toStdString();
        EXPECT_GT(wav->peak, 3000) << s.path.toStdString() << " is not silent";
        if (s.maxMs == 60) clicks << bytes;
    }
    EXPECT_LT(total, 200 * 1024);
    // An assertion that ends the test, since the comparisons below index the list up to 2.
    ASSERT_EQ(clicks.size(), 3);
    // Three different keys, so a run of clicks does not sound like one key repeated.
    EXPECT_NE(clicks[0], clicks[1]);
    EXPECT_NE(clicks[1], clicks[2]);
    EXPECT_NE(clicks[0], clicks[2]);
}

TEST(SoundAssets, TheSystemPlayerLoadsEachSoundAndRefusesAMissingOne) {
    QStringList paths{SplashScreen::soundAsset(), kOutcomeSuccessSound, kOutcomeFailedSound};
    paths << KeyClickPlayer::sounds();
    for (const QString& path : paths) {
        std::unique_ptr<SoundPlayer> player = makeSystemSoundPlayer();
        // Without an audio device the effect stays silent; loading must still hold.
        EXPECT_NO_THROW(player->setSource(path)) << path.toStdString();
        EXPECT_NO_THROW(player->setVolume(0.3)) << path.toStdString();
        EXPECT_NO_THROW(player->stop()) << path.toStdString();
    }
    EXPECT_ANY_THROW(makeSystemSoundPlayer()->setSource(QStringLiteral("sounds/keys/key4.wav")));
}

TEST(SoundAssets, TheReaderRefusesBrokenFiles) {
    QFile f(assetsDir() + QStringLiteral("/sounds/keys/key1.wav"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    QString why;
    // The untouched file has to be accepted first, otherwise the refusals below would prove
    // nothing about the damage done to it.
    ASSERT_TRUE(readWav(good, &why)) << why.toStdString();
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    QByteArray noWave = good;
    // Four bytes replace four, so the RIFF size still fits and only the form type can be the
    // reason for refusal.
    noWave.replace(8, 4, "AVI ");
    // Cut short with the RIFF size made to match: the data chunk runs past the end.
    QByteArray cutData = good.left(good.size() - 100);
    // With the size field corrected, this copy gets past the RIFF size check and reaches the chunk
    // bounds check. The plain cut copy below stops at the size check instead.
    qToLittleEndian<quint32>(quint32(cutData.size() - 8), cutData.data() + 4);
    const Case cases[] = {
        {"cut short", good.left(good.size() - 100)},
        {"data past the end", cutData},
        {"not a wave", noWave},
        {"header only", good.left(12)},
        {"empty", {}},
    };
    for (const Case& c : cases) EXPECT_FALSE(readWav(c.bytes, &why)) << c.name;
}

}  // namespace
}  // namespace qw
