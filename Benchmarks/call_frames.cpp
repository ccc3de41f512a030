// Times the reading of a finished call recording's tiles: one picture a second, the names
// recognised every 5 s, the speaker's coloured frame tested in every picture.
//
//   call_frames make <file.mp4>     writes a 60 s 1080p30 call of four named tiles with ffmpeg
//   call_frames read <file>         reads its tiles and prints how many readings, how many with
//                                   names and with a speaker, and the seconds it took
//   call_frames compare <file>      runs `read` and its yardstick as whole processes and prints
//                                   wall time and peak memory of each
//
// The yardstick is the work the command-line tools do for the same result: decoding the whole
// file (`ffmpeg -threads 4 -i F -f null -`) and recognising the 12 pictures that get a text
// recognition (`tesseract --oem 1 --psm 11`), one process each.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "OrvelCore/Processing/MeetingFrames.hpp"
#include "Platform/Linux/FFmpegMediaReader.hpp"
#include "Platform/Linux/TesseractTextRecognizer.hpp"

namespace {

constexpr const char* font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

int make(const std::string& file) {
    // Four grey tiles with a name low on each; the speaker's green frame moves every 15 s.
    std::string filter = "color=c=0x202124:size=1920x1080:rate=30:duration=60";
    const char* names[] = {"Ana Lopez", "Ben Carter", "Cid Moreno", "Dee Ward"};
    for (int tile = 0; tile < 4; ++tile) {
        const int x = (tile % 2) * 960 + 16;
        const int y = (tile / 2) * 540 + 16;
        filter += ",drawbox=x=" + std::to_string(x) + ":y=" + std::to_string(y) +
                  ":w=928:h=508:color=0x3c4043:t=fill";
        filter += ",drawbox=x=" + std::to_string(x) + ":y=" + std::to_string(y) +
                  ":w=928:h=508:color=0x34a853:t=6:enable='between(t," + std::to_string(tile * 15) + "," +
                  std::to_string(tile * 15 + 15) + ")'";
        filter += ",drawtext=fontfile=" + std::string(font) + ":text='" + names[tile] +
                  "':fontcolor=white:fontsize=34:x=" + std::to_string(x + 24) + ":y=" + std::to_string(y + 450);
    }
    const std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i \"" + filter +
                                "\" -c:v libx264 -preset veryfast -pix_fmt yuv420p '" + file + "'";
    if (std::system(command.c_str()) != 0) {
        std::cerr << "ffmpeg could not make " << file << "\n";
        return 1;
    }
    return 0;
}

int read(const std::string& file) {
    tovrin::FFmpegMediaReader reader;
    tovrin::TesseractTextRecognizer recognizer;
    const auto started = std::chrono::steady_clock::now();
    const auto readings = tovrin::MeetingFrames::readings(reader, file, recognizer);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::size_t named = 0;
    std::size_t speaking = 0;
    for (const auto& reading : readings) {
        named += reading.labels.empty() ? 0 : 1;
        speaking += std::any_of(reading.labels.begin(), reading.labels.end(),
                                [](const tovrin::TileLabel& label) { return label.speaking; });
    }
    std::cout << "readings=" << readings.size() << " named=" << named << " speaking=" << speaking
              << " seconds=" << seconds << "\n";
    return 0;
}

struct Run {
    double seconds = 0;
    long peakKilobytes = 0;
};

// Runs the program as its own process, its output kept apart.
Run run(const std::vector<std::string>& command) {
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        std::vector<char*> arguments;
        for (const auto& each : command)
            arguments.push_back(const_cast<char*>(each.c_str()));
        arguments.push_back(nullptr);
        ::execvp(arguments[0], arguments.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::cerr << "failed: " << command[0] << "\n";
    return {seconds, usage.ru_maxrss};
}

int compare(const std::string& self, const std::string& file) {
    const auto folder = std::filesystem::temp_directory_path() / ("call_frames." + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // The 12 pictures of the recognitions, taken out beforehand (not timed).
    std::vector<std::filesystem::path> pictures;
    for (int index = 0; index < 12; ++index) {
        const auto picture = folder / ("frame" + std::to_string(index) + ".png");
        const std::string command = "ffmpeg -nostdin -loglevel error -y -ss " + std::to_string(0.5 + 5 * index) +
                                    " -i '" + file + "' -frames:v 1 '" + picture.string() + "'";
        if (std::system(command.c_str()) != 0) return 1;
        pictures.push_back(picture);
    }

    const Run ours = run({self, "read", file});
    const Run decode = run({"ffmpeg", "-nostdin", "-loglevel", "error", "-threads", "4", "-i", file, "-f", "null", "-"});
    Run recognise;
    for (const auto& picture : pictures) {
        const Run one = run({"sh", "-c", "tesseract '" + picture.string() + "' - --oem 1 --psm 11 >/dev/null 2>&1"});
        recognise.seconds += one.seconds;
        recognise.peakKilobytes = std::max(recognise.peakKilobytes, one.peakKilobytes);
    }
    std::filesystem::remove_all(folder);

    const double theirs = decode.seconds + recognise.seconds;
    const long theirPeak = std::max(decode.peakKilobytes, recognise.peakKilobytes);
    std::cout << "ours: " << ours.seconds << " s, " << ours.peakKilobytes / 1024 << " MB\n"
              << "ffmpeg decode: " << decode.seconds << " s, " << decode.peakKilobytes / 1024 << " MB\n"
              << "tesseract x12: " << recognise.seconds << " s, " << recognise.peakKilobytes / 1024
              << " MB a picture at most\n"
              << "ratio: " << ours.seconds / theirs << " (target 1.2), memory over theirs: "
              << (ours.peakKilobytes - theirPeak) / 1024 << " MB (target 64)\n";
    return 0;
}

} // namespace

int main(int argumentCount, char** arguments) {
    try {
        const std::string mode = argumentCount > 1 ? arguments[1] : "";
        if (mode == "make" && argumentCount == 3) return make(arguments[2]);
        if (mode == "read" && argumentCount == 3) return read(arguments[2]);
        if (mode == "compare" && argumentCount == 3) return compare(arguments[0], arguments[2]);
        std::cerr << "usage: call_frames make <file.mp4> | read <file> | compare <file>\n";
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "error: " << error.what() << "\n";
        return 1;
    }
}
