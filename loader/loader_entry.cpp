/*
 * Opens the file a load command names, has it dispatched to a reader and closes it again,
 * reporting the outcome in the job's status.
 */
#include "loader/loader.h"

int32_t loader_entry(int32_t command, intptr_t /*host_arg*/, void* job_record) {
    // A return of 1 leaves job_record untouched; every handled command returns 0, failed loads
    // included.
    if (!is_handled_command(command)) return 1;
    ModuleFloatEnvironment float_environment;
    LoadJob& job = *static_cast<LoadJob*>(job_record);
    job.status = STATUS_OK;

    // "a.dds" is the shortest acceptable name: something before the extension.
    const char* name = job.file_name;
    if (!module_loader_takes_name(name)) {
        job.status = STATUS_UNSUPPORTED;
        return 0;
    }

    FileStream file;
    if (!file.open(name, FileStream::Mode::read)) {
        job.status = STATUS_READ_ERROR;
        return 0;
    }
    const int32_t attribute_text_mode = command == CMD_RUN_TEXT ? 1 : 0;
    dispatch_pixel_format(file, job, attribute_text_mode, float_environment);
    file.close();
    return 0;
}
