/* Compiled as C: the public header must stay plain C. */
#include "engine/lpr.h"

int kestrune_lpr_config_size_from_c(void);
int kestrune_lpr_result_size_from_c(void);

int kestrune_lpr_config_size_from_c(void) {
    return (int)sizeof(LPR_Config);
}
int kestrune_lpr_result_size_from_c(void) {
    return (int)sizeof(LPR_Result);
}
