// Every bitmap of the corpus movies through both conversion workers: "SWF to QXF" makes each one
// a device image and "QXF to SWF" an SWF bitmap again, each keeping its character id, its size
// and its alpha plane, with colours close to the original.
#include "CHalvane.h"
#include "CImageConverter.h"
#include "ConvertQXFSWFThread.h"
#include "ConvertSWFQXFThread.h"
#include "converter_test_support.h"
#include "corpus.h"
#include "movie_tags.h"
#include "qt_test_main.h"

#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using tarvo::test::Bytes;

constexpr uint16_t kDefineBits = 6;
constexpr uint16_t kDefineBitsLossless = 20;
constexpr uint16_t kDefineBitsJPEG2 = 21;
constexpr uint16_t kDefineBitsJPEG3 = 35;
constexpr uint16_t kDefineBitsLossless2 = 36;
constexpr uint16_t kDeviceLossyImage = 513;
constexpr uint16_t kDeviceLosslessImage = 570;
// Device tags share the code space with SWF's own from here on; none belongs in an SWF.
constexpr uint16_t kFirstDeviceCode = 512;

bool isSWFBitmap(uint16_t code) {
    return code == kDefineBits || code == kDefineBitsLossless || code == kDefineBitsJPEG2 ||
           code == kDefineBitsJPEG3 || code == kDefineBitsLossless2;
}

bool isLosslessSWFBitmap(uint16_t code) {
    return code == kDefineBitsLossless || code == kDefineBitsLossless2;
}

// A lossless bitmap stays lossless on the device, a UCL image of RGB888 samples; a JPEG becomes a
// BinDCT image at the quality that the "SWF to QXF" page asks for.
struct DeviceForm {
    uint16_t code;
    uint32_t type;
};
constexpr DeviceForm kDeviceLossless{kDeviceLosslessImage, 1};
constexpr DeviceForm kDeviceBinDCT{kDeviceLossyImage, 22};
constexpr uint8_t kDeviceImageQuality = 3;

DeviceForm deviceFormFor(uint16_t swfCode) {
    return isLosslessSWFBitmap(swfCode) ? kDeviceLossless : kDeviceBinDCT;
}

// Back in SWF, a device image takes the SWF form of its class, with alpha when it has a plane.
uint16_t swfCodeFor(uint16_t deviceCode, bool hasAlpha) {
    if (deviceCode == kDeviceLosslessImage)
        return hasAlpha ? kDefineBitsLossless2 : kDefineBitsLossless;
    return hasAlpha ? kDefineBitsJPEG3 : kDefineBitsJPEG2;
}

// Colours within this many dB of the original after a BinDCT image at quality 3 and a JPEG of
// it: the image converter's own bound for the JPEG of a converted device image.
constexpr double kLossyBoundDb = 28.0;
// The device's lossless image keeps colours divided by alpha, SWF's premultiplied ones: the way
// there and back may round a sample of a partly transparent pixel by one.
constexpr int kLosslessLargestError = 1;

struct Bitmap {
    uint16_t code = 0;
    uint16_t id = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t type = 0;             // image type of the loaded body, as the decoder names it
    uint8_t quality = 0;           // quality of a lossy device image
    Bytes red, green, blue, alpha; // alpha empty for opaque images
};

uint16_t characterId(const uint8_t* body, uint32_t length) {
    return length >= 2 ? uint16_t(body[0] | body[1] << 8) : 0;
}

Bytes takePlane(uint8_t* plane, size_t samples) {
    Bytes copy = plane ? Bytes(plane, plane + samples) : Bytes();
    std::free(plane);
    return copy;
}

// One image record decoded from its loaded body; a failed decode leaves the planes empty.
Bitmap decodeRecord(CImageConverter& converter, tag_data_s* tag) {
    Bitmap bitmap;
    bitmap.code = tag->code;
    bitmap.id = characterId(tag->body, tag->length);
    uint8_t lossless = 0;
    uint8_t *red = nullptr, *green = nullptr, *blue = nullptr, *alpha = nullptr;
    const uint8_t decoded = converter.Decode(tag, 1, &lossless, &bitmap.width, &bitmap.height, &red,
                                             &green, &blue, &alpha, 0, 0);
    bitmap.type = tag->mediaType;
    bitmap.quality = tag->quality;
    const size_t samples = decoded ? size_t(bitmap.width) * bitmap.height : 0;
    bitmap.red = takePlane(red, samples);
    bitmap.green = takePlane(green, samples);
    bitmap.blue = takePlane(blue, samples);
    bitmap.alpha = takePlane(alpha, samples);
    return bitmap;
}

// The bitmaps of a movie file as the movie library loads and decodes them, in tag order.
std::vector<Bitmap> loadedBitmaps(const QString& path) {
    std::vector<Bitmap> bitmaps;
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        return bitmaps;
    CHalvane movie;
    const unsigned int opened = movie.OpenFile(file, nullptr, 0, 0);
    std::fclose(file);
    if (!opened)
        return bitmaps;
    CImageConverter converter;
    if (tag_data_s* tables = movie.GetJpegTablesTagsPtr(); tables && tables->body)
        converter.SetJpegTable(tables->body, int(tables->length));
    for (tag_data_s* tag : *movie.GetImageTagsPtr())
        bitmaps.push_back(decodeRecord(converter, tag));
    return bitmaps;
}

// The SWF bitmap tags among the tags of an SWF file read apart from the library, and whether a
// device tag was among them.
struct SWFBitmapTags {
    std::vector<tarvo::test::MovieTag> bitmaps;
    bool hasDeviceTag = false;
};

SWFBitmapTags swfBitmapTags(const std::vector<tarvo::test::MovieTag>& tags) {
    SWFBitmapTags found;
    for (const tarvo::test::MovieTag& tag : tags) {
        found.hasDeviceTag = found.hasDeviceTag || tag.code >= kFirstDeviceCode;
        if (isSWFBitmap(tag.code))
            found.bitmaps.push_back(tag);
    }
    return found;
}

QList<int> idsOf(const std::vector<tarvo::test::MovieTag>& tags) {
    QList<int> ids;
    for (const auto& tag : tags)
        ids << characterId(tag.body.data(), uint32_t(tag.body.size()));
    return ids;
}

QList<int> idsOf(const std::vector<Bitmap>& bitmaps) {
    QList<int> ids;
    for (const Bitmap& bitmap : bitmaps)
        ids << bitmap.id;
    return ids;
}

// Peak signal-to-noise ratio over the three colour planes, in dB (99 for identical planes).
double psnr(const Bitmap& expected, const Bitmap& actual) {
    double squared = 0;
    for (auto [x, y] : {std::pair{&expected.red, &actual.red},
                        {&expected.green, &actual.green},
                        {&expected.blue, &actual.blue}})
        for (size_t i = 0; i < x->size(); ++i) {
            const double difference = double((*x)[i]) - (*y)[i];
            squared += difference * difference;
        }
    const size_t samples = 3 * expected.red.size();
    if (squared == 0 || samples == 0)
        return 99.0;
    return 10 * std::log10(255.0 * 255.0 / (squared / double(samples)));
}

int largestError(const Bitmap& expected, const Bitmap& actual) {
    int largest = 0;
    for (auto [x, y] : {std::pair{&expected.red, &actual.red},
                        {&expected.green, &actual.green},
                        {&expected.blue, &actual.blue}})
        for (size_t i = 0; i < x->size(); ++i)
            largest = std::max(largest, std::abs(int((*x)[i]) - int((*y)[i])));
    return largest;
}

// Same character, same size, same alpha plane, all colour planes decoded.
void compareShape(const Bitmap& expected, const Bitmap& actual) {
    QCOMPARE(actual.id, expected.id);
    QCOMPARE(actual.width, expected.width);
    QCOMPARE(actual.height, expected.height);
    const size_t samples = size_t(actual.width) * actual.height;
    QCOMPARE(actual.red.size(), samples);
    QCOMPARE(actual.green.size(), samples);
    QCOMPARE(actual.blue.size(), samples);
    QVERIFY(actual.alpha == expected.alpha);
}

void compareColours(const Bitmap& expected, const Bitmap& actual) {
    const double value = psnr(expected, actual);
    const int error = largestError(expected, actual);
    std::printf("[ psnr ] %s id %d %dx%d: %.1f dB, largest sample error %d\n",
                QTest::currentDataTag(), expected.id, expected.width, expected.height, value,
                error);
    if (isLosslessSWFBitmap(expected.code))
        QVERIFY2(error <= kLosslessLargestError, qPrintable(QString::number(error)));
    else
        QVERIFY2(value >= kLossyBoundDb, qPrintable(QString("%1 dB").arg(value, 0, 'f', 1)));
}

// The QXF holds every bitmap as the device image of its class.
void checkDeviceImages(const std::vector<Bitmap>& original, const std::vector<Bitmap>& device) {
    QCOMPARE(idsOf(device), idsOf(original));
    for (size_t i = 0; i < original.size() && !QTest::currentTestFailed(); ++i) {
        const DeviceForm form = deviceFormFor(original[i].code);
        QCOMPARE(device[i].code, form.code);
        QCOMPARE(device[i].type, form.type);
        if (form.code == kDeviceLossyImage)
            QCOMPARE(device[i].quality, kDeviceImageQuality);
        compareShape(original[i], device[i]);
    }
}

// The SWF holds no device tag, and every bitmap again as an SWF bitmap of its class.
void checkSWFImages(const std::vector<Bitmap>& original, const std::vector<Bitmap>& device,
                    const QString& swf) {
    const tarvo::test::MovieTagList written =
        tarvo::test::readMovieTags(tarvo::test::readFile(swf.toStdString()));
    QVERIFY(written.whole);
    const SWFBitmapTags tags = swfBitmapTags(written.tags);
    QVERIFY(!tags.hasDeviceTag);
    QCOMPARE(idsOf(tags.bitmaps), idsOf(original));
    const std::vector<Bitmap> back = loadedBitmaps(swf);
    QCOMPARE(idsOf(back), idsOf(original));
    for (size_t i = 0; i < original.size() && !QTest::currentTestFailed(); ++i) {
        QCOMPARE(back[i].code, swfCodeFor(device[i].code, !original[i].alpha.empty()));
        compareShape(original[i], back[i]);
        if (!QTest::currentTestFailed())
            compareColours(original[i], back[i]);
    }
}

QStringList successLines(const QString& converting) {
    return {converting, greenLine("Done.")};
}

} // namespace

class ConverterImagesTest : public QObject {
    Q_OBJECT

private slots:
    void everyBitmapBecomesADeviceImageAndComesBack_data() {
        QTest::addColumn<QString>("movie");
        int rows = 0;
        for (const char* folder : {"swf-tags", "avm1"})
            for (const auto& path : tarvo::test::corpusMovies(folder))
                if (!swfBitmapTags(tarvo::test::movieTags(tarvo::test::readFile(path)))
                         .bitmaps.empty()) {
                    QTest::addRow("%s/%s", folder, path.filename().string().c_str())
                        << QString::fromStdString(path.string());
                    ++rows;
                }
        // One row without a movie, so that the test says why it has nothing to convert.
        if (!rows)
            QTest::newRow("no bitmap movie") << QString();
    }

    void everyBitmapBecomesADeviceImageAndComesBack() {
        QFETCH(QString, movie);
        if (movie.isEmpty() && tarvo::test::corpusDir().empty())
            QSKIP("corpus folder ../shared/corpus not found");
        if (movie.isEmpty())
            QFAIL("no movie of the corpus has a bitmap");
        const SWFBitmapTags input =
            swfBitmapTags(tarvo::test::movieTags(tarvo::test::readFile(movie.toStdString())));
        const std::vector<Bitmap> original = loadedBitmaps(movie);
        QCOMPARE(idsOf(original), idsOf(input.bitmaps));
        for (const Bitmap& bitmap : original)
            QVERIFY(!bitmap.red.empty());

        QTemporaryDir folder;
        const QString qxf = folder.filePath("movie.qxf");
        const QString swf = folder.filePath("movie.swf");
        QCOMPARE(convertWith<ConvertSWFQXFThread>(movie, qxf),
                 successLines("Converting to QXF format..."));
        const std::vector<Bitmap> device = loadedBitmaps(qxf);
        checkDeviceImages(original, device);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(convertWith<ConvertQXFSWFThread>(qxf, swf),
                 successLines("Converting to SWF format..."));
        checkSWFImages(original, device, swf);
    }
};

TARVO_QTEST_GUILESS_MAIN(ConverterImagesTest)
#include "images_test.moc"
