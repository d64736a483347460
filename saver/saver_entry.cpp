#include "saver/saver.h"

// Not written yet: the job is refused rather than reported as saved.
int32_t saver_entry(int32_t command, intptr_t /*host_arg*/, void* job_record) {
    if (!is_handled_command(command)) return 1;
    static_cast<SaveJob*>(job_record)->status = STATUS_FAILED;
    return 0;
}
