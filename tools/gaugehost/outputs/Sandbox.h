#pragma once
// The output folder of a run and the little world the modules see on disk:
//   <out>/home/Documents/Brelk/FSX/{Zarnwing,Toviwing}  the modules' documents folder (state files)
//   <out>/sim                                           the current directory (Gauges/rxpGNS.dll)
//   <out>/aircraft/panel.gaugehost/<module>             the illumination module, one folder below
//                                                       the aircraft folder it reads textures from
//   <out>/modules/Tovi.so (.dll)                        the avionics module under its sibling name
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace gaugehost {

class Sandbox {
public:
    // Creates the output folder (and its parents); `outDir` becomes absolute.
    static bool createOutput(std::string& outDir, std::string& error);

    // <out>/home with the two state-file folders; its Documents becomes the folder the host gives
    // the modules, and HOME (nothing is set when false).
    static bool prepareHome(const std::string& outDir, std::string& error);
    // The modules' documents folder: the prepared one, else $HOME/Documents.
    static std::string documentsFolder();
    static bool documentsPrepared() noexcept;
    // Seeds the state files the modules read at install.
    static bool writeComChannels(int radio, const std::vector<std::string>& channels, std::string& error);
    static bool writeDmeFrequency(std::pair<int32_t, int32_t> frequency, std::string& error);
    static bool writeVfrCode(int32_t code, std::string& error);
    // A variant's state folder ("Zarnwing", "Toviwing") in the documents folder.
    static std::string stateFolder(const char* variant);

    // The current directory := <out>/sim, holding Gauges/rxpGNS.dll when `rxp` is set.
    static bool enterSimFolder(const std::string& outDir, bool rxp, std::string& error);

    // Stages the illumination module below an aircraft folder; returns the path to load.
    // `source`: "synthetic" (generated textures), "none" (the module's own place) or a folder.
    static std::optional<std::string> stageIllumination(const std::string& outDir,
                                                        const std::string& modulePath,
                                                        const std::string& source, const std::string& title,
                                                        std::string& error);
    // A copy of the avionics module named Tovi.so (Tovi.dll); returns its path.
    static std::optional<std::string> stageTovi(const std::string& outDir, const std::string& modulePath,
                                                std::string& error);
};

} // namespace gaugehost
