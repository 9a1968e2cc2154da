#pragma once
// The desktop cut-out engine: the subject model's automatic mask and the point-prompt
// segmentation, both on the photo of the latest cut. It lives on the cut-out worker's
// thread (cutout_worker.h) and is used by one command at a time.
#include "platform/cutout/ort_binding.h"
#include "platform/cutout/ort_model_session.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace qw {

// Bytes handed from one thread to the other without a copy: the receiver shares the
// sender's block (QByteArray is shared on copy, and nobody writes to it afterwards).
struct TransferBuffer {
    QByteArray bytes;
};

struct CutOutcome {
    int width = 0;
    int height = 0;
    QByteArray rgba;                 // width x height x 4, R G B A
    std::optional<QByteArray> mask;  // width x height, 0 background .. 255 subject
};

// Decodes a photo (format from its content) upright per its EXIF orientation, refusing
// one whose pixel count passes the cap before any pixel buffer is made. Null when
// nothing decodes.
QImage decodeUprightPhoto(const QByteArray& bytes);
constexpr qint64 kMaxPhotoPixels = 64LL * 1024 * 1024;

// The photo at most `maxSide` on its longest side (area averaging), as RGBA8888.
QImage fitPhoto(const QImage& photo, int maxSide);

// RGB bytes (3 per pixel) of a bilinear resize where destination (x, y) samples the
// source at (x * w / dw, y * h / dh).
std::vector<uint8_t> resizeRgbBilinear(const uchar* rgba, int w, int h, int dw, int dh);

// The subject model's input: [1, 3, 1024, 1024] planar, (v / 255 - mean) / std per channel.
std::vector<float> subjectModelInput(const uchar* rgba, int w, int h);

// Sigmoid of the first mw x mh values stretched to 0..1; empty when the output is flat.
std::vector<float> normalisedSigmoid(const float* values, int mw, int mh);

// A bilinear resample (centres aligned, edges clamped) of a 0..1 mask to bytes.
QByteArray resizeMaskToAlpha(const float* mask, int sw, int sh, int dw, int dh);

class MasaustuKesim {
public:
    static inline const QString kSubjectModel = QStringLiteral("assets/ml/birefnet/birefnet_lite.onnx");
    static inline const QString kSamEncoder = QStringLiteral("assets/ml/mobilesam/mobile_sam_image_encoder.onnx");
    static inline const QString kSamDecoder = QStringLiteral("assets/ml/mobilesam/sam_mask_decoder_multi.onnx");

    explicit MasaustuKesim(CutoutPaths paths);
    ~MasaustuKesim();
    MasaustuKesim(const MasaustuKesim&) = delete;
    MasaustuKesim& operator=(const MasaustuKesim&) = delete;

    // {"kesim": …, "sam": …}: whether the runtime loads and the model files exist. Opens no model.
    QMap<QString, bool> status();
    OrtModelSession& birefnetSession();
    void releaseBirefnet();
    // Releases the warmed-up subject model after `idle` unless a cut uses it first.
    void armIdleRelease(std::chrono::milliseconds idle);
    void disableBirefnetGpu() { birefnetGpuOff_ = true; }

    // Null when the bytes do not decode; a mask failure still gives the photo.
    std::optional<CutOutcome> cut(const QByteArray& encoded, int maxSide);
    QByteArray birefnetMask(const uchar* rgba, int w, int h);

    bool loadSam();
    std::optional<QByteArray> samSegment(const QList<double>& points, const QList<int>& labels);
    // masks: four masks of width x height values; iou: four scores.
    static int chooseSamMask(const float* masks, const float* iou, const QList<double>& points, int n, int width,
                             int height);

    void releaseAll();

    // What the engine holds, for tests.
    const QByteArray& storedRgba() const { return rgba_; }
    int width() const { return width_; }
    int height() const { return height_; }
    double scale() const { return scale_; }
    const std::vector<float>& embedding() const { return embedding_; }
    const std::vector<int64_t>& embeddingShape() const { return embeddingShape_; }
    bool holdsSubjectSession() const { return birefnet_ != nullptr; }

private:
    OrtBinding& binding();
    OrtModelSession& samEncoderSession();
    QString asset(const QString& path) const { return modelAssetPath(paths_.assetsRoot, path); }

    CutoutPaths paths_;
    std::unique_ptr<OrtBinding> binding_;
    std::unique_ptr<OrtModelSession> birefnet_;
    std::unique_ptr<QTimer> idleTimer_;
    std::unique_ptr<OrtModelSession> samEncoder_;
    std::unique_ptr<OrtModelSession> samDecoder_;
    bool birefnetGpuOff_ = false;
    bool samGpuOff_ = false;
    QByteArray rgba_;
    int width_ = 0;
    int height_ = 0;
    std::vector<float> embedding_;
    std::vector<int64_t> embeddingShape_;
    double scale_ = 1.0;
};

}  // namespace qw

Q_DECLARE_METATYPE(qw::TransferBuffer)
