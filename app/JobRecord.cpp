/*
 * The writer is declared first, so it exists before the recorder takes its address; a failed write
 * is printed on standard error.
 */
#include "app/JobRecord.h"

#include "record/RecordFile.h"

#include <cstdio>

CWindowJobRecord::CWindowJobRecord()
    : m_writer(WindowRecordDir(), FOLDER_PRIVATE),
      m_recorder({RECORD_PROGRAM_WINDOW, "", false}, &m_writer, [](const std::string& why) {
          std::fprintf(stderr, "pelorun: %s; the upgrade goes on, but it is not on record\n", why.c_str());
      })
{
}
