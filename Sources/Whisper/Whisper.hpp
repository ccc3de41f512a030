#pragma once

// Tovrin's on-device Whisper speech engine.
//
// Threading: a loaded Model is immutable and shareable: any number of threads and Decoders may
// use one std::shared_ptr<const Model> at once. A Decoder (threads, buffers, key-value cache)
// belongs to one thread at a time; use one per concurrent decode. The engine runs OpenBLAS
// single-threaded and spreads its work over the Decoder's own threads.
//
// Usage:
//
//     auto model = whisper::Model::load("ggml-base.en.bin");   // throws ModelFileError
//     whisper::Decoder decoder(model, {.threads = 4});
//     auto results = decoder.transcribe(samples16k, {.language = "en", .timestamps = false});
//     for (const auto& segment : results.front().segments) use(segment.start, segment.end, segment.text);
//
// The stages are offered one by one as well, for callers that walk through them (language
// detection does): the model's tokenizer, padOrTrim, Decoder::logMel, Decoder::encode,
// Decoder::setAudio and Decoder::decode (the logits of one step with the key-value cache).

#include "Whisper/AudioEncoder.hpp"
#include "Whisper/CompressionRatio.hpp"
#include "Whisper/DecodeError.hpp"
#include "Whisper/Decoder.hpp"
#include "Whisper/LogMel.hpp"
#include "Whisper/Model.hpp"
#include "Whisper/ModelFileError.hpp"
#include "Whisper/Tokenizer.hpp"
#include "Whisper/Transcription.hpp"
#include "Whisper/VoiceActivity.hpp"
