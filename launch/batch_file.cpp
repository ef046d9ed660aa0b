#include "launch/batch_file.h"

#include "console/run_error.h"
#include "console/text_file.h"

namespace vt {

void write_batch_file(const std::string& name, const std::vector<std::string>& lines) {
    OutputFile file = OutputFile::create_afresh(name);
    for (const std::string& line : lines) file.write_line(line);
    file.close();
}

void remove_batch_file(const std::string& name) {
    try {
        delete_file(name);
    } catch (const RunError& e) {
        if (e.code() != error_code::file_not_found) throw;
    }
}

} // namespace vt
