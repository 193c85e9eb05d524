// The display pass's row code built for AVX2 (and without fused multiply-add,
// so that every value is the plain build's).
#include "display_composition_rows.h"

namespace vireo::display_rows {

row_function row_function_avx2(row_switches switches)
{
    return row_function_of(switches);
}

} // namespace vireo::display_rows
