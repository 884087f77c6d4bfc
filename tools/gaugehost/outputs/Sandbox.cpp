/*
 * Builds the folders and files a run's modules find on disk and points the process at them.
 * createOutput() makes the output path absolute, which matters because enterSimFolder() later
 * changes the current directory and a relative path would then lead elsewhere. prepareHome()
 * records the documents folder that stateFolder() builds on, so it has to come before the
 * functions that seed state files. The two staging functions copy a module into the output folder
 * and return the path of the copy to load.
 */
#include "tools/gaugehost/outputs/Sandbox.h"

#include "tools/gaugehost/host/Units.h"
#include "tools/gaugehost/outputs/SyntheticAircraft.h"
#include "tools/gaugehost/system/System.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace gaugehost {
namespace fs = std::filesystem;

namespace {

bool makeFolder(const fs::path& path, std::string& error) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) {
        error = "cannot create folder " + path.string() + ": " + ec.message();
        return false;
    }
    return true;
}

// Replaces the whole file. A failed open leaves the stream in a failed state, so the single test
// after the write catches that as well. The parent folder has to exist already.
bool writeBytes(const fs::path& path, const std::string& bytes, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

// The byte order is fixed by the shifts and not by the machine: 0x1234 becomes 34 12 00 00.
std::string littleEndian(uint32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) {
        bytes[static_cast<size_t>(i)] = static_cast<char>(value >> (8 * i));
    }
    return bytes;
}

bool copyFile(const fs::path& from, const fs::path& to, std::string& error) {
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        error = "cannot copy " + from.string() + " to " + to.string() + ": " + ec.message();
        return false;
    }
    return true;
}

} // namespace

bool Sandbox::createOutput(std::string& outDir, std::string& error) {
    std::error_code ec;
    fs::path path = fs::absolute(outDir, ec);
    if (ec || !makeFolder(path, error)) {
        // makeFolder() has already given its own message if it was the step that failed; this one
        // is for a path that could not be made absolute.
        if (error.empty()) {
            error = "cannot use output folder " + outDir;
        }
        return false;
    }
    // Takes "." and ".." out of the text of the path, so "runs/../out" ends as "out" below the
    // current directory.
    outDir = path.lexically_normal().string();
    return true;
}

namespace {

// The documents folder prepareHome made, offered to the modules as the host's documents folder.
std::string& preparedDocuments() {
    // One value for the whole process, empty until prepareHome() succeeds; documentsFolder() takes
    // empty to mean that no folder was prepared.
    static std::string folder;
    return folder;
}

} // namespace

std::string Sandbox::documentsFolder() {
    if (!preparedDocuments().empty()) {
        return preparedDocuments();
    }
    const char* home = std::getenv("HOME");
    return (fs::path(home != nullptr ? home : "") / "Documents").string();
}

bool Sandbox::documentsPrepared() noexcept { return !preparedDocuments().empty(); }

// Follows documentsFolder(), so before prepareHome() this leads into the user's own documents and
// not into the output folder.
std::string Sandbox::stateFolder(const char* variant) {
    return (fs::path(documentsFolder()) / "Brelk" / "FSX" / variant).string();
}

bool Sandbox::prepareHome(const std::string& outDir, std::string& error) {
    const fs::path home = fs::path(outDir) / "home";
    for (const char* variant : {"Zarnwing", "Toviwing"}) {
        // Every run starts from the state files its scenario seeds, not from an earlier run's.
        const fs::path folder = home / "Documents" / "Brelk" / "FSX" / variant;
        std::error_code ec;
        // Only the two variant folders are emptied; anything else below home is left in place.
        fs::remove_all(folder, ec);
        if (!makeFolder(folder, error)) {
            return false;
        }
    }
    // The modules ask the host for the documents folder (GaugeHost_documentsFolder); HOME is set
    // too, for a module that falls back to the system's folder and for the libraries it uses.
    preparedDocuments() = (home / "Documents").string();
    // Changes the environment of the whole process, so later readers of HOME see the sandbox too.
    os::setEnvironment("HOME", home.string());
    return true;
}

bool Sandbox::writeComChannels(int radio, const std::vector<std::string>& channels, std::string& error) {
    std::string text;
    for (size_t i = 0; i < 32; ++i) {
        text += (i < channels.size() ? channels[i] : std::string()) + "\r\n";
    }
    const std::string name = "Com_" + std::to_string(radio) + ".txt";
    return writeBytes(fs::path(stateFolder("Zarnwing")) / name, text, error) &&
           writeBytes(fs::path(stateFolder("Toviwing")) / name, text, error);
}

// Eight bytes, the first number and then the second, each little-endian: the pair (1, 2) is stored
// as 01 00 00 00 02 00 00 00.
bool Sandbox::writeDmeFrequency(std::pair<int32_t, int32_t> frequency, std::string& error) {
    const std::string bytes = littleEndian(static_cast<uint32_t>(frequency.first)) +
                              littleEndian(static_cast<uint32_t>(frequency.second));
    return writeBytes(fs::path(stateFolder("Zarnwing")) / "dme", bytes, error) &&
           writeBytes(fs::path(stateFolder("Toviwing")) / "dme", bytes, error);
}

// The code is turned into four BCD digits before it is stored, so the file holds the digits and
// not the plain binary number.
bool Sandbox::writeVfrCode(int32_t code, std::string& error) {
    const std::string bytes = littleEndian(UnitTable::toBcd(static_cast<uint32_t>(code), 4));
    return writeBytes(fs::path(stateFolder("Zarnwing")) / "xpdr", bytes, error) &&
           writeBytes(fs::path(stateFolder("Toviwing")) / "xpdr", bytes, error);
}

bool Sandbox::enterSimFolder(const std::string& outDir, bool rxp, std::string& error) {
    const fs::path sim = fs::path(outDir) / "sim";
    if (!makeFolder(sim / "Gauges", error)) {
        return false;
    }
    const fs::path rxpFile = sim / "Gauges" / "rxpGNS.dll";
    std::error_code ec;
    if (rxp) {
        // The file is empty; only its presence under this name is provided.
        if (!writeBytes(rxpFile, std::string(), error)) {
            return false;
        }
    } else {
        // Takes away a file left by an earlier run with `rxp` set. That there is none is no error,
        // and the next call sets `ec` afresh.
        fs::remove(rxpFile, ec);
    }
    // Applies to the whole process: relative paths used after this resolve below sim.
    fs::current_path(sim, ec);
    if (ec) {
        error = "cannot enter " + sim.string() + ": " + ec.message();
        return false;
    }
    return true;
}

std::optional<std::string> Sandbox::stageIllumination(const std::string& outDir,
                                                      const std::string& modulePath,
                                                      const std::string& source, const std::string& title,
                                                      std::string& error) {
    // Nothing is created or cleaned here; the module is loaded from where it is.
    if (source == "none") {
        return modulePath;
    }
    const fs::path aircraft = fs::path(outDir) / "aircraft";
    const fs::path panel = aircraft / "panel.gaugehost";
    if (!makeFolder(panel, error)) {
        return std::nullopt;
    }
    // Links of an earlier run go first (so nothing is ever written through them into a real
    // aircraft folder); generated files stay only for another synthetic run.
    std::error_code listError;
    std::vector<fs::path> stale;
    // The entries are collected first and removed afterwards, so the folder does not change under
    // the iterator. The panel folder is kept, as the module copy in it is overwritten below.
    for (const fs::directory_entry& entry : fs::directory_iterator(aircraft, listError)) {
        if (entry.path() != panel && (entry.is_symlink() || source != "synthetic")) {
            stale.push_back(entry.path());
        }
    }
    for (const fs::path& path : stale) {
        std::error_code ec;
        // For a link only the link itself is removed; generated files and folders go with their
        // contents.
        if (fs::is_symlink(path, ec)) {
            fs::remove(path, ec);
        } else {
            fs::remove_all(path, ec);
        }
    }
    if (source == "synthetic") {
        if (!SyntheticAircraft::write(aircraft.string(), title, error)) {
            return std::nullopt;
        }
    } else {
        std::error_code ec;
        // A relative `source` is resolved against the current directory at this moment, so it
        // means something else once enterSimFolder() has run.
        const fs::path from = fs::absolute(source, ec);
        if (ec || !fs::is_directory(from, ec)) {
            error = "aircraft folder not found: " + source;
            return std::nullopt;
        }
        // The aircraft's own files are linked, never copied or changed.
        for (const fs::directory_entry& entry : fs::directory_iterator(from, ec)) {
            const fs::path link = aircraft / entry.path().filename();
            // An entry of the source with the panel folder's name is passed over, since that name
            // is already taken by the folder that receives the module.
            if (link == panel) {
                continue;
            }
            // Fails if the name exists, which is why the links of an earlier run had to be removed
            // above.
            fs::create_symlink(entry.path(), link, ec);
            if (ec) {
                error = "cannot link " + entry.path().string() + " into " + aircraft.string() + ": " +
                        ec.message();
                return std::nullopt;
            }
        }
    }
    // The copy keeps the module's file name and replaces one staged there before.
    const fs::path staged = panel / fs::path(modulePath).filename();
    if (!copyFile(modulePath, staged, error)) {
        return std::nullopt;
    }
    return staged.string();
}

std::optional<std::string> Sandbox::stageTovi(const std::string& outDir, const std::string& modulePath,
                                              std::string& error) {
    const fs::path folder = fs::path(outDir) / "modules";
    if (!makeFolder(folder, error)) {
        return std::nullopt;
    }
    // The file name of `modulePath` is dropped: whatever it was, the copy is called Tovi plus the
    // platform's module suffix.
    const fs::path staged = folder / (std::string("Tovi") + os::moduleSuffix());
    if (!copyFile(modulePath, staged, error)) {
        return std::nullopt;
    }
    return staged.string();
}

} // namespace gaugehost
