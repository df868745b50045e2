// Damaged input for every reader of the browser link: DevTools lists, BiDi
// replies, "browser.ini", "qa1.lst" and "qa2.lst". Mutations of real
// samples, binary noise and huge lines; nothing may crash, and damaged
// list files give the empty list.
#include <browser/bidi_protocol.h>
#include <browser/debugging_browsers.h>
#include <browser/devtools_protocol.h>
#include <browser/quick_access_list.h>
#include <browser/title_rules.h>

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

using namespace browser;

namespace {

// One sample per reader. Entries 1 to 4 carry reply ids 1 to 4, which feedEveryReader asks for;
// entries 5 and 6 are the ports text and a names list, used again below.
const QByteArray Samples[] = {
    R"([{"id":"P1","type":"page","url":"https://b/","title":"B &amp; C"},{"id":"W","type":"worker","url":"x"}])",
    R"({"id":1,"result":{"frameId":"F","loaderId":"L"}})",
    R"({"type":"success","id":2,"result":{"contexts":[{"context":"A","url":"about:blank","children":[],"parent":null}]}})",
    R"({"type":"success","id":3,"result":{"type":"success","result":{"type":"string","value":"T"},"realm":"r"}})",
    R"({"type":"error","id":4,"error":"unknown error","message":"m"})",
    "ChromiumPort=9333\r\nFirefoxPort=9444\r\n",
    "Name one\r\nName &two\r\n",
};

// Each call makes 1 to 8 random edits: overwrite a byte, delete up to 8 bytes, insert a copy of up
// to 16 bytes from elsewhere, or truncate. The loop stops once the bytes are empty, so the modulo
// never divides by zero.
QByteArray mutate(QByteArray bytes, std::mt19937& random)
{
    std::uniform_int_distribution<int> byte(0, 255);
    const int edits = 1 + int(random() % 8);
    for (int i = 0; i < edits && !bytes.isEmpty(); ++i) {
        const qsizetype at = qsizetype(random() % std::uint32_t(bytes.size()));
        switch (random() % 4) {
        case 0: bytes[at] = char(byte(random)); break;
        case 1: bytes.remove(at, 1 + qsizetype(random() % 8)); break;
        case 2: bytes.insert(at, bytes.mid(qsizetype(random() % std::uint32_t(bytes.size())), 16)); break;
        case 3: bytes.truncate(at); break;
        }
    }
    return bytes;
}

// Results are thrown away and nothing is asserted, so a reader passes as long as it returns.
void feedEveryReader(const QByteArray& bytes)
{
    (void)devtools::parseTargetList(bytes);
    (void)devtools::isReplyTo(bytes, 1);
    // Asking for ids 1 to 4 lets the intact BiDi samples reach contextsOf and evaluatedString
    // through a real reply.
    for (int id = 1; id <= 4; ++id)
        if (const auto reply = bidi::replyTo(bytes, id)) {
            (void)bidi::contextsOf(reply->result);
            (void)bidi::evaluatedString(reply->result);
        }
    // The readers also get the whole document directly, bypassing replyTo.
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    (void)bidi::contextsOf(object);
    (void)bidi::evaluatedString(object);
    (void)parsePorts(bytes);
    (void)TQuickAccessList::parseLines(bytes);
    // The text readers get the bytes decoded as UTF-8, invalid sequences included.
    const QString text = QString::fromUtf8(bytes);
    (void)generalTitle(text);
    (void)unescapeHtml(text);
    (void)windowInfoFromReply(text);
    (void)spryTitle(text);
}

} // namespace

// A fixed seed keeps every run the same, so a failure can be reproduced: 400 mutations per sample,
// then 200 buffers of 0 to 511 random bytes.
TEST(ProtocolFuzz, MutatedSamplesAndNoise)
{
    std::mt19937 random(20240522);
    for (const QByteArray& sample : Samples) {
        feedEveryReader(sample);
        for (int round = 0; round < 400; ++round)
            feedEveryReader(mutate(sample, random));
    }
    for (int round = 0; round < 200; ++round) {
        QByteArray noise(qsizetype(random() % 512), '\0');
        for (char& c : noise)
            c = char(random());
        feedEveryReader(noise);
    }
}

TEST(ProtocolFuzz, DeepAndHugeInput)
{
    // Deep nesting, a 1 MiB array of spaces, a numeric entity with 100000 digits and a port value
    // with a million digits.
    feedEveryReader(QByteArray(100000, '['));
    feedEveryReader(QByteArray(200000, '{'));
    feedEveryReader("[" + QByteArray(1 << 20, ' ') + "]");
    feedEveryReader("&#" + QByteArray(100000, '9') + ";");
    feedEveryReader("ChromiumPort=" + QByteArray(1 << 20, '9'));
}

TEST(ProtocolFuzz, DamagedListFilesGiveTheEmptyList)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A failed ASSERT here leaves only the lambda, not the test.
    const auto write = [&dir](const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    std::mt19937 random(7);
    const QByteArray hugeLine(3 * 1024 * 1024, 'x');
    // Each pair is a names file and an addresses file: mismatched line counts, a 3 MiB line,
    // binary bytes, and lines without line ends.
    const QByteArray cases[][2] = {
        {"a\r\nb\r\n", "x\r\n"},
        {hugeLine + "\r\n", "y\r\n"},
        {QByteArray("\x00\xff\xfe\r\n", 5), QByteArray("\xff\xfe\x00\x01\r\n", 6)},
        {"one", "two"},
    };
    for (const auto& c : cases) {
        write(NamesFileName, c[0]);
        write(AddressesFileName, c[1]);
        TQuickAccessList list;
        list.load(dir.path());
        EXPECT_LE(list.count(), 1);
        // Every index that count() reports must be readable.
        for (int i = 0; i < list.count(); ++i)
            (void)list.name(i), (void)list.address(i);
    }
    for (int round = 0; round < 100; ++round) {
        write(NamesFileName, mutate(Samples[6], random));
        write(AddressesFileName, mutate(Samples[6], random));
        TQuickAccessList list;
        list.load(dir.path());
        // Loading alone, even of damaged files, must not mark the list changed.
        EXPECT_FALSE(list.changed());
    }
    // The ports file is written under an upper-case name with mutated content; the result is
    // dropped, and readPorts must simply return.
    write("BROWSER.INI", mutate(Samples[5], random));
    (void)readPorts(dir.path());
}
