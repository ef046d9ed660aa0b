#include "launch/batch_file.h"

#include "console/run_error.h"
#include "console/text_file.h"

namespace vt {

void write_batch_file(const std::string& name, const std::vector<std::string>& lines) {
    OutputFile file = OutputFile::create_afresh(name);
    try {
        for (const std::string& line : lines) file.write_line(line);
        file.close();
    } catch (const RunError&) {
        // A script cut short (a full disk) is not left to be run by hand:
        // the file made above goes, and the failure is the write's.
        try {
            delete_file(name);
        } catch (const RunError&) {
        }
        throw;
    }
}

void remove_batch_file(const std::string& name) {
    try {
        delete_file(name);
    } catch (const RunError& e) {
        if (e.code() != error_code::file_not_found) throw;
    }
}

} // namespace vt
