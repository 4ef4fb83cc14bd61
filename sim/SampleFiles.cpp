/*
 * Builds a sample drive whose contents are the same on every run. Generators make Touchstone text
 * from a band-pass model, CSV traces and pseudo-random binary bytes. writeSampleFiles creates the
 * folder tree, then writes each generated file in turn, stopping at the first failure and leaving
 * the files written so far in place.
 */
#include "SampleFiles.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string_view>
#include <system_error>
#include <vector>

namespace kelvra::sim {

namespace {

using namespace std::string_view_literals;

// A smooth band-pass response, so that the traces look like measurements.
std::string touchstone(double centreGhz, int points) {
    std::string text = "! Two-port measurement\n! Simulated band-pass filter\n# GHZ S MA R 50\n";
    char line[200];
    for (int i = 0; i < points; ++i) {
        // Frequencies run evenly from 0.1 to 6.0 GHz with both ends included, so `points` must be
        // at least 2 to avoid dividing by zero.
        const double f = 0.1 + 5.9 * i / (points - 1);
        // Detune is counted in units of 0.4 GHz: at the centre S21 is 1, and 0.4 GHz away it is
        // 1/sqrt(2), about 0.707; beyond that it falls with the fourth power. S11 takes the
        // remaining power, so S11² + S21² = 1.
        const double detune = (f - centreGhz) / 0.4;
        const double s21 = 1.0 / std::sqrt(1.0 + detune * detune * detune * detune);
        const double s11 = std::sqrt(std::max(0.0, 1.0 - s21 * s21));
        // fmod keeps the phase between -360 and 0 degrees.
        const double phase = std::fmod(-90.0 * f, 360.0);
        // Columns follow two-port Touchstone order: frequency, then S11, S21, S12 and S22 as
        // magnitude and angle. S12 repeats S21, and the S11 and S22 angles are scaled copies of
        // the phase.
        std::snprintf(line, sizeof line, "%.6f %.6f %.3f %.6f %.3f %.6f %.3f %.6f %.3f\n", f, s11,
                      phase / 2, s21, phase, s21, phase, s11, phase / 3);
        text += line;
    }
    return text;
}

std::string csvTrace(int points) {
    std::string text = "Frequency (Hz),S21 (dB),S21 (deg)\n";
    char line[100];
    for (int i = 0; i < points; ++i) {
        // Runs from 100 MHz to 6 GHz in equal steps and also needs at least 2 points. The level
        // swings up to 20 dB around -0.5 dB, and the phase steps by -3 degrees per point.
        const double f = 1e8 + 5.9e9 * i / (points - 1);
        std::snprintf(line, sizeof line, "%.0f,%.4f,%.3f\n", f, -0.5 - 20.0 * std::sin(i * 0.01),
                      std::fmod(-3.0 * i, 360.0));
        text += line;
    }
    return text;
}

// Bytes of every value, line feeds, NULs and "#" included, from a fixed-seed generator.
std::string binary(std::size_t size, std::uint32_t seed, std::string_view magic) {
    std::string bytes(magic);
    while (bytes.size() < size) {
        // A linear congruential step that wraps modulo 2^32. Only the top byte is kept, because
        // the low bits of such a generator repeat with short periods.
        seed = seed * 1664525u + 1013904223u;
        bytes.push_back(static_cast<char>(seed >> 24));
    }
    // resize also trims the magic itself when it is longer than `size`.
    bytes.resize(size);
    return bytes;
}

bool writeFile(const std::filesystem::path& path, const std::string& bytes, std::string& why) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // The stream state is read after close, so a failed open, a failed write and a failed final
    // flush all report here.
    if (!out) {
        why = "cannot write " + path.string();
        return false;
    }
    return true;
}

}  // namespace

bool writeSampleFiles(const std::filesystem::path& root, std::string& why) {
    std::error_code error;
    for (const char* folder : {"DATA", "DATA/ARCHIVE", "CAL", "STATES", "EMPTY", "Long sweeps"}) {
        // create_directories makes DATA before DATA/ARCHIVE as needed and reports no error for a
        // folder that already exists.
        std::filesystem::create_directories(root / folder, error);
        if (error) {
            why = "cannot create " + (root / folder).string();
            return false;
        }
    }
    // The `sv` literals keep the NUL bytes of each magic prefix, where a plain C string would end
    // at the first one. WIDEBAND.DAT is 1536 KiB, that is 1,572,864 bytes.
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {
        {"README.TXT",
         "Sample file system of the simulated analyzer.\r\n"
         "DATA holds traces, CAL calibration data, STATES instrument states.\r\n"},
        {"DATA/FILTER1.S2P", touchstone(2.4, 201)},
        {"DATA/FILTER2.S2P", touchstone(3.5, 401)},
        {"DATA/SWEEP.CSV", csvTrace(801)},
        {"DATA/WIDEBAND.DAT", binary(1536 * 1024, 7, "TRACE\x00\x01\n#"sv)},
        {"DATA/ARCHIVE/OLD1.S2P", touchstone(1.2, 51)},
        {"CAL/CALKIT.CAL", binary(12 * 1024, 11, "CALKIT\x00\n"sv)},
        {"STATES/SETUP1.STA", binary(48 * 1024, 3, "STATE\x00\x02\n"sv)},
        {"STATES/SETUP2.STA", binary(20 * 1024, 5, "STATE\x00\x02\n"sv)},
        {"Measurement log 2024.csv", csvTrace(101)},
        {"Long sweeps/Filter sweep 0.1-6 GHz.s2p", touchstone(2.0, 601)},
        {"Long sweeps/Amplifier gain.csv", csvTrace(301)},
    };
    for (const auto& file : files) {
        if (!writeFile(root / file.name, file.bytes, why)) {
            return false;
        }
    }
    return true;
}

}  // namespace kelvra::sim
