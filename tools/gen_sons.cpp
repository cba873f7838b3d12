// Writes the alarm sounds of the "sons" folder: short chimes and melodies made of
// sine partials under decaying envelopes, as 16-bit PCM mono WAV files.
//
//   avisora_gen_sons <folder>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

using Samples = std::vector<double>;

// A partial of a struck tone: frequency ratio to the fundamental, level, decay (1/s).
struct Partial {
    double ratio;
    double level;
    double decay;
};

// Adds one struck note at start (seconds): a 5 ms attack, then each partial decays.
void strike(Samples &out, double start, double frequency, double length, double gain,
            const std::vector<Partial> &partials)
{
    const auto first = static_cast<std::size_t>(start * kRate);
    const auto count = static_cast<std::size_t>(length * kRate);
    if (out.size() < first + count)
        out.resize(first + count, 0.0);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = double(i) / kRate;
        const double attack = std::min(1.0, t / 0.005);
        // A short fade at the end so that no note stops with a click.
        const double release = std::min(1.0, (length - t) / 0.03);
        double v = 0.0;
        for (const Partial &p : partials)
            v += p.level * std::exp(-p.decay * t) * std::sin(2 * kPi * frequency * p.ratio * t);
        out[first + i] += gain * attack * release * v;
    }
}

const std::vector<Partial> kMarimba{{1.0, 1.0, 3.0}, {2.0, 0.35, 6.0}, {3.0, 0.12, 10.0}};
const std::vector<Partial> kBell{{1.0, 1.0, 1.2},  {2.0, 0.5, 1.8},  {2.76, 0.4, 2.5},
                                 {5.40, 0.25, 4.0}, {8.93, 0.12, 6.0}};
const std::vector<Partial> kBeep{{1.0, 1.0, 0.0}, {2.0, 0.2, 0.0}};

double note(int semitonesFromA4)
{
    return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0);
}

Samples melody(const std::vector<int> &notes, double step, const std::vector<Partial> &timbre)
{
    Samples out;
    double t = 0.0;
    for (int n : notes) {
        if (n != -100)
            strike(out, t, note(n), 1.2, 0.5, timbre);
        t += step;
    }
    return out;
}

Samples musica1()
{
    // C5 E5 G5 C6, G5 E5, then C5 E5 G5 and a long C6.
    return melody({3, 7, 10, 15, -100, 10, 7, -100, 3, 7, 10, 15}, 0.22, kMarimba);
}

Samples musica2()
{
    // A gentle rising and falling arpeggio in A major.
    return melody({0, 4, 7, 12, 16, 12, 7, 4, 0, -100, 12}, 0.2, kMarimba);
}

Samples sino()
{
    Samples out;
    for (int i = 0; i < 3; ++i)
        strike(out, i * 0.9, note(-2), 2.2, 0.45, kBell);
    return out;
}

Samples campainha()
{
    Samples out;
    for (int i = 0; i < 2; ++i) {
        strike(out, i * 1.2, note(7), 1.4, 0.5, kBell);       // ding (E5)
        strike(out, i * 1.2 + 0.45, note(3), 1.6, 0.5, kBell); // dong (C5)
    }
    return out;
}

Samples despertador()
{
    Samples out;
    for (int group = 0; group < 3; ++group)
        for (int beep = 0; beep < 4; ++beep)
            strike(out, group * 0.9 + beep * 0.14, 1760.0, 0.08, 0.35, kBeep);
    out.resize(out.size() + kRate / 4, 0.0);
    return out;
}

void put16(std::ofstream &f, std::uint16_t v)
{
    const char b[2] = {char(v & 0xff), char(v >> 8)};
    f.write(b, 2);
}

void put32(std::ofstream &f, std::uint32_t v)
{
    const char b[4] = {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff),
                       char(v >> 24)};
    f.write(b, 4);
}

bool writeWav(const std::filesystem::path &path, const Samples &samples)
{
    double peak = 0.0;
    for (double s : samples)
        peak = std::max(peak, std::abs(s));
    const double scale = peak > 0 ? 0.8 / peak : 1.0; // normalised, with headroom

    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f)
        return false;
    const auto dataBytes = std::uint32_t(samples.size() * 2);
    f.write("RIFF", 4);
    put32(f, 36 + dataBytes);
    f.write("WAVEfmt ", 8);
    put32(f, 16);       // size of the format chunk
    put16(f, 1);        // PCM
    put16(f, 1);        // mono
    put32(f, kRate);
    put32(f, kRate * 2); // bytes per second
    put16(f, 2);        // bytes per frame
    put16(f, 16);       // bits per sample
    f.write("data", 4);
    put32(f, dataBytes);
    for (double s : samples) {
        const long v = std::lround(std::clamp(s * scale, -1.0, 1.0) * 32767.0);
        put16(f, std::uint16_t(std::int16_t(v)));
    }
    return bool(f);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::cerr << "uso: avisora_gen_sons <pasta>\n";
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const struct {
        const char *name;
        Samples (*make)();
    } sounds[] = {{"Musica 1.wav", musica1},
                  {"Musica 2.wav", musica2},
                  {"Sino.wav", sino},
                  {"Campainha.wav", campainha},
                  {"Despertador.wav", despertador}};
    for (const auto &s : sounds) {
        if (!writeWav(folder / s.name, s.make())) {
            std::cerr << "não foi possível gravar " << (folder / s.name).string() << "\n";
            return 1;
        }
    }
    return 0;
}
