#include "bench_inputs.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace tarvo::bench {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Random values on a square lattice, blended with a smooth step between the lattice points: a
// texture whose grain is the lattice spacing. std::mt19937's output is fixed by the standard,
// so the same seed gives the same image everywhere.
class ValueNoise {
public:
    // A lattice with `width / spacing + 2` columns covers the `column + 1` that `at` reads at the
    // last pixel. For example, width 2048 and spacing 64 give 34 columns, and x = 2047 reads
    // columns 31 and 32. Dividing the generator's output by its maximum gives 0..1, which is then
    // mapped to -1..1.
    ValueNoise(int width, int height, int spacing, std::mt19937& random)
        : m_spacing(spacing), m_columns(width / spacing + 2), m_rows(height / spacing + 2),
          m_values(static_cast<size_t>(m_columns) * m_rows) {
        for (double& value : m_values) {
            value = random() / 4294967295.0 * 2 - 1;
        }
    }

    // A value in -1..1.
    double at(int x, int y) const {
        // Expects x and y within the image. For example, with x = 70 and spacing 64, the column is
        // 1 and the fraction is 6/64 = 0.094, which smooths to about 0.025 before blending the
        // four neighbours.
        const int column = x / m_spacing, row = y / m_spacing;
        const double u = smooth(double(x % m_spacing) / m_spacing);
        const double v = smooth(double(y % m_spacing) / m_spacing);
        const double top = lerp(value(column, row), value(column + 1, row), u);
        const double bottom = lerp(value(column, row + 1), value(column + 1, row + 1), u);
        return lerp(top, bottom, v);
    }

private:
    // 3t² − 2t³ runs from 0 to 1 with zero slope at both ends, so the blend shows no crease at
    // lattice lines; t = 0.5 stays 0.5.
    static double smooth(double t) { return t * t * (3 - 2 * t); }
    static double lerp(double a, double b, double t) { return a + (b - a) * t; }
    double value(int column, int row) const {
        return m_values[static_cast<size_t>(row) * m_columns + column];
    }

    int m_spacing;
    int m_columns;
    int m_rows;
    std::vector<double> m_values;
};

// Roughly normal noise of standard deviation `sigma`: the sum of four uniform values.
double sensorNoise(std::mt19937& random, double sigma) {
    // Each uniform term in -0.5..0.5 has variance 1/12, so four sum to variance 1/3. Scaling by
    // √3·sigma gives standard deviation sigma, bounded by about ±3.46·sigma; for sigma 3 that is
    // ±10.4.
    double sum = 0;
    for (int i = 0; i < 4; ++i) {
        sum += random() / 4294967295.0 - 0.5;
    }
    return sum * sigma * std::sqrt(3.0);
}

uint8_t toSample(double value) {
    // Rounds half away from zero, then clamps: 300.4 gives 255, -3.6 gives 0, and 127.5 gives 128.
    return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

} // namespace

Planes generatedPhotographicImage(int width, int height, uint32_t seed) {
    std::mt19937 random(seed);
    // Each lattice consumes columns × rows draws in turn, before any per-pixel noise is drawn.
    const ValueNoise coarse(width, height, 64, random);
    const ValueNoise fine(width, height, 8, random);
    const ValueNoise tint(width, height, 128, random);

    Planes image;
    image.name = "generated " + std::to_string(width) + "x" + std::to_string(height);
    image.width = width;
    image.height = height;
    image.red.resize(image.pixels());
    image.green.resize(image.pixels());
    image.blue.resize(image.pixels());
    image.alpha.resize(image.pixels());
    const double centreX = width / 2.0, centreY = height / 2.0;
    // Inside this radius the alpha value exceeds 255 and clamps to opaque. It then falls linearly
    // over `fadeWidth`: at 2048x2048 the radius is 860.16 and the fade is 409.6.
    const double opaqueRadius = 0.42 * std::min(width, height);
    const double fadeWidth = 0.2 * std::min(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / width, v = double(y) / height;
            // Light falling across the frame, then the texture of the surfaces it lights.
            const double light = 120 + 70 * std::sin(2 * kPi * (0.6 * u + 0.25 * v) + 0.4) +
                                 25 * std::cos(2 * kPi * 1.7 * v);
            const double surface = 30 * coarse.at(x, y) + 12 * fine.at(x, y);
            const double warmth = 25 * tint.at(x, y);
            const size_t p = static_cast<size_t>(y) * width + x;
            // Each channel draws its own noise, red then green then blue, so each pixel consumes
            // three more draws.
            image.red[p] = toSample(light + surface + warmth + sensorNoise(random, 3));
            image.green[p] = toSample(light * 0.95 + surface + sensorNoise(random, 3));
            image.blue[p] =
                toSample(light * 0.8 + 40 * v + surface - warmth + sensorNoise(random, 3));
            const double distance = std::hypot(x - centreX, y - centreY);
            // For example, at distance 1064.96 this gives 255 × 0.5 = 127.5, which rounds to 128;
            // the corners, about 1448 away, clamp to 0.
            image.alpha[p] = toSample(255 * (1 - (distance - opaqueRadius) / fadeWidth));
        }
    }
    return image;
}

const Planes& generatedImage() {
    // The fixed seed makes every run build the same image.
    static const Planes image = generatedPhotographicImage(2048, 2048, 20261216);
    return image;
}

} // namespace tarvo::bench
