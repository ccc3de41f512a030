// Times the waveform peaks of an audio file: the whole read as the audio player card's store
// does it (probe, decode to 8000 Hz mono, one byte per 800 samples), without the file cache.
//
//   waveform_peaks make <file.m4a> <seconds>   writes an AAC M4A of that length with ffmpeg
//   waveform_peaks read <file>                 reads its peaks and prints "peaks=<n> seconds=<t>"
//
// Compare a read with `ffmpeg -threads 1 -i <file> -ac 1 -ar 8000 -f f32le -y /dev/null`,
// the same decode by the command-line tool, as whole processes (wall time, peak memory).

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>

#include "OrvelCore/Theme/AudioPeaks.hpp"
#include "Platform/Linux/FFmpegMediaReader.hpp"

namespace {

int make(const std::string& file, const std::string& seconds) {
    // A voice-like sound: a tone swept over speech frequencies with a slow loudness swell,
    // recorded as the program records audio (48 kHz mono AAC).
    const std::string command =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i "
        "\"aevalsrc='0.6*sin(2*PI*(300+200*sin(2*PI*0.3*t))*t)*(0.55+0.45*sin(2*PI*0.1*t))':s=48000:d=" +
        seconds + "\" -ac 1 -c:a aac -b:a 96k '" + file + "'";
    const int status = std::system(command.c_str());
    if (status != 0) {
        std::cerr << "ffmpeg could not make " << file << "\n";
        return 1;
    }
    return 0;
}

int read(const std::string& file) {
    tovrin::FFmpegMediaReader reader;
    const auto started = std::chrono::steady_clock::now();
    const tovrin::AudioPeaks peaks = tovrin::AudioPeaks::read(reader, file);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cout << "peaks=" << peaks.peaks.size() << " seconds=" << seconds << "\n";
    return 0;
}

} // namespace

int main(int argumentCount, char** arguments) {
    try {
        const std::string mode = argumentCount > 1 ? arguments[1] : "";
        if (mode == "make" && argumentCount == 4) return make(arguments[2], arguments[3]);
        if (mode == "read" && argumentCount == 3) return read(arguments[2]);
        std::cerr << "usage: waveform_peaks make <file.m4a> <seconds> | waveform_peaks read <file>\n";
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "error: " << error.what() << "\n";
        return 1;
    }
}
