#include "OrvelCore/Processing/ProcessingTranscriber.hpp"

#include "OrvelCore/Transcription/WhisperTranscriber.hpp"

namespace tovrin {
namespace {

class WhisperProcessingTranscriber final : public ProcessingTranscriber {
public:
    explicit WhisperProcessingTranscriber(std::shared_ptr<WhisperTranscriber> transcriber)
        : m_transcriber(std::move(transcriber)) {}

    const std::string& modelID() const override { return m_transcriber->modelID(); }
    bool isLoaded() const override { return m_transcriber->isLoaded(); }
    void warmUp(Completion<void> completion) override { m_transcriber->warmUp({}, std::move(completion)); }
    void retire(Completion<void> completion) override { m_transcriber->unload(std::move(completion)); }
    void transcribeRecording(std::shared_ptr<SpeechAudio> audio, TranscriptionContext context,
                             std::function<void(Segments)> onSegments,
                             Completion<RecordingTranscript> completion) override {
        m_transcriber->transcribeRecordingFrom(std::move(audio), std::move(context), std::move(onSegments),
                                               std::move(completion));
    }
    std::shared_ptr<WhisperTranscriber> whisper() const override { return m_transcriber; }

private:
    std::shared_ptr<WhisperTranscriber> m_transcriber;
};

} // namespace

std::shared_ptr<ProcessingTranscriber> processingTranscriber(std::shared_ptr<WhisperTranscriber> transcriber) {
    return std::make_shared<WhisperProcessingTranscriber>(std::move(transcriber));
}

} // namespace tovrin
