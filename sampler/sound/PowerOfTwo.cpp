#include "sampler/sound/PowerOfTwo.h"

#include <cmath>

namespace sampler {

namespace {

PowerOfTwoTable buildPowerOfTwoTable() {
    PowerOfTwoTable table{};
    for (int i = 0; i < PowerOfTwoTable::kSteps; ++i) {
        // Extended precision carries the remainder below the double's last bit.
        const long double exact = std::exp2(static_cast<long double>(i) / PowerOfTwoTable::kSteps);
        table.high[i] = static_cast<double>(exact);
        table.low[i] = static_cast<double>(exact - static_cast<long double>(table.high[i]));
    }
    return table;
}

} // namespace

const PowerOfTwoTable powerOfTwoTable = buildPowerOfTwoTable();

} // namespace sampler
