// Peak memory and time of the speaker pass over a screen recording's two tracks (microphone and
// system audio taking turns), at several lengths, each in a fresh process so that its peak is
// its own. Usage: speaker_labelling [MINUTES,...] (default 10,120). Needs ffmpeg to make the
// recordings. Prints one "name value unit" line per figure.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "OrvelCore/Processing/Diarizer.hpp"
#include "OrvelCore/Processing/SpeakerIdentification.hpp"
#include "Platform/Linux/ClusteringDiarizationEngine.hpp"
#include "Platform/Linux/FFmpegMediaReader.hpp"

namespace {

namespace fs = std::filesystem;

// Two AAC tracks of `minutes`: the microphone speaks the first five seconds of every ten, the
// system audio the other five.
bool makeRecording(const fs::path& file, int minutes) {
    const std::string seconds = std::to_string(minutes * 60);
    const std::string command =
        "ffmpeg -v error -y -f lavfi -i sine=frequency=300:sample_rate=16000:duration=" + seconds +
        " -f lavfi -i sine=frequency=700:sample_rate=16000:duration=" + seconds +
        " -filter_complex \"[0]volume='if(lt(mod(t,10),5),0.3,0)':eval=frame[a];"
        "[1]volume='if(lt(mod(t,10),5),0,0.3)':eval=frame[b]\" -map [a] -map [b] -c:a aac -b:a 32k '" +
        file.string() + "'";
    return std::system(command.c_str()) == 0;
}

void label(const fs::path& file, int minutes) {
    tovrin::FFmpegMediaReader reader;
    tovrin::ClusteringDiarizationEngineFactory factory;
    tovrin::Diarizer diarizer(factory);
    const tovrin::SpeakerIdentification pass(tovrin::SpeakerIdentification::Sources::of(reader, diarizer, nullptr));
    tovrin::SpeakerIdentification::Input input;
    input.media = file;
    input.hasMicrophone = true;
    input.hasSystemAudio = true;
    for (int start = 0; start < minutes * 60; start += 5)
        input.transcript.segments.push_back({double(start), double(start) + 4.5, "words", std::nullopt});

    const auto started = std::chrono::steady_clock::now();
    const tovrin::RecordingTranscript labelled = pass.identify(input);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("speakers_%dmin_seconds %.2f s\n", minutes, elapsed);
    std::printf("speakers_%dmin_peak %.1f MiB\n", minutes, double(usage.ru_maxrss) / 1024);
    std::printf("speakers_%dmin_labelled %s\n", minutes, labelled.roster ? "yes" : "no");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<int> lengths;
    std::stringstream list(argc > 1 ? argv[1] : "10,120");
    for (std::string item; std::getline(list, item, ',');)
        lengths.push_back(std::stoi(item));

    const fs::path folder = fs::temp_directory_path() / ("speaker_labelling." + std::to_string(::getpid()));
    fs::create_directories(folder);
    ::setenv("HOME", folder.c_str(), 1); // the diarizer's folder goes there, not into the user's
    ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    int status = 0;
    for (const int minutes : lengths) {
        const fs::path file = folder / (std::to_string(minutes) + ".m4a");
        if (!makeRecording(file, minutes)) {
            std::fprintf(stderr, "ffmpeg could not make the recording\n");
            status = 1;
            break;
        }
        const pid_t child = ::fork();
        if (child == 0) {
            label(file, minutes);
            std::_Exit(0);
        }
        int childStatus = 0;
        ::waitpid(child, &childStatus, 0);
        if (!WIFEXITED(childStatus) || WEXITSTATUS(childStatus) != 0) status = 1;
        fs::remove(file);
    }
    fs::remove_all(folder);
    return status;
}
