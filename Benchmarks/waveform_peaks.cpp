// Times the waveform peaks of an audio file: the whole read as the audio player card's store
// does it (probe, decode to 8000 Hz mono, one byte per 800 samples).
//
//   waveform_peaks make <file.m4a> <seconds>   writes an AAC M4A of that length with ffmpeg
//   waveform_peaks read <file>                 reads its peaks and prints "peaks=<n> seconds=<t>"
//   waveform_peaks compare <file>              a read as a whole process beside the same decode
//                                              by the command-line tool, `ffmpeg -threads 1 -i
//                                              <file> -ac 1 -ar 8000 -f f32le -y /dev/null`,
//                                              taking turns three times: the median wall time
//                                              and peak memory of each, and ours/theirs
//
// The file is read once before the first timed run, so both sides read it from the cache.

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "BenchmarkTiming.hpp"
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

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int compare(const std::string& self, const std::string& file) {
    const std::vector<std::string> ours{self, "read", file};
    const std::vector<std::string> theirs{"ffmpeg", "-nostdin", "-loglevel", "error", "-threads", "1", "-i", file,
                                          "-ac", "1", "-ar", "8000", "-f", "f32le", "-y", "/dev/null"};
    if (!tovrin::bench::measuredRun(ours).succeeded) {
        std::cerr << "waveform_peaks could not read " << file << "\n";
        return 1;
    }
    std::vector<double> ourSeconds, ourPeaks, theirSeconds, theirPeaks;
    for (int round = 0; round < 3; ++round) {
        const auto mine = tovrin::bench::measuredRun(ours);
        const auto peer = tovrin::bench::measuredRun(theirs);
        if (!mine.succeeded || !peer.succeeded) {
            std::cerr << (mine.succeeded ? "ffmpeg" : "waveform_peaks read") << " failed on " << file << "\n";
            return 1;
        }
        ourSeconds.push_back(mine.seconds);
        ourPeaks.push_back(mine.peakMiB);
        theirSeconds.push_back(peer.seconds);
        theirPeaks.push_back(peer.peakMiB);
    }
    std::cout << "ours (waveform_peaks read, whole process): wall_s=" << median(ourSeconds)
              << " peak_mib=" << median(ourPeaks) << "\n";
    std::cout << "ffmpeg -threads 1, decoded to 8 kHz mono f32: wall_s=" << median(theirSeconds)
              << " peak_mib=" << median(theirPeaks) << "\n";
    std::cout << "ours/theirs: wall " << median(ourSeconds) / median(theirSeconds) << ", peak memory "
              << median(ourPeaks) / median(theirPeaks) << "\n";
    return 0;
}

} // namespace

int main(int argumentCount, char** arguments) {
    try {
        const std::string mode = argumentCount > 1 ? arguments[1] : "";
        if (mode == "make" && argumentCount == 4) return make(arguments[2], arguments[3]);
        if (mode == "read" && argumentCount == 3) return read(arguments[2]);
        if (mode == "compare" && argumentCount == 3) return compare(arguments[0], arguments[2]);
        std::cerr << "usage: waveform_peaks make <file.m4a> <seconds> | waveform_peaks read <file> | "
                     "waveform_peaks compare <file>\n";
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "error: " << error.what() << "\n";
        return 1;
    }
}
