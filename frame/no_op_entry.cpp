// no_op_entry (entry 18): takes three words, ignores them and changes nothing.
#include "pc98gfx/entries.h"

namespace pc98 {

void no_op_entry(DriverState&, uint16_t, uint16_t, uint16_t) {}

} // namespace pc98
