#include "sampler/sound/SincTable.h"

#include <cmath>

namespace sampler {

namespace {

// pi as the table was always computed: the single-precision value, carried in extended precision.
constexpr long double kPi = static_cast<long double>(3.1415927f);

// Windowed sinc at x/32 samples from the read position; the cos^2 window reaches 0 at 4 samples.
float kernel(int x) {
    if (x == 0)
        return 1.0f;
    const long double xl = x;
    const long double window = std::cos(kPi * xl / 256.0L);
    const long double arg = kPi * xl / 32.0L;
    return static_cast<float>(window * window * std::sin(arg) / arg);
}

} // namespace

void buildSincTable(SincTable& table) {
    for (int i = 0; i < 32; ++i)
        for (int k = 0; k < SincTable::kTaps; ++k)
            table.rows[i][k] = kernel(i + 96 - 32 * k);

    table.rows[32][0] = 0.0f;
    for (int k = 1; k < SincTable::kTaps; ++k)
        table.rows[32][k] = table.rows[0][k - 1];
    table.spare = table.rows[0][7];

    for (auto& row : table.rows) {
        float sum = 0.0f;
        for (float tap : row)
            sum += tap;
        for (float& tap : row)
            tap /= sum;
    }
}

const SincTable& sincTable() {
    // A function-local static: built once, and safely even if two players activate at once.
    static const SincTable table = [] {
        SincTable t{};
        buildSincTable(t);
        return t;
    }();
    return table;
}

} // namespace sampler
