/*
 * Feeds bytes to the Windows spooler, with printer_ as the state the methods share: once BeginJob
 * has returned, it is non-null only while a document is open. Write and EndJob look at it first. A
 * failed write ends the job, so further writes answer NotReady until BeginJob succeeds again.
 */
#include "host/win/win_printer.h"

#include <winspool.h>

#include <string>

namespace lapscope {

PrinterState WinPrinter::BeginJob() {
  // Ends a job still open, whose handle OpenPrinterW would otherwise overwrite.
  EndJob();
  DWORD size = 0;
  GetDefaultPrinterW(nullptr, &size);
  if (size == 0) return PrinterState::NotReady;
  std::wstring name(size, L'\0');
  if (!GetDefaultPrinterW(name.data(), &size)) return PrinterState::NotReady;
  // size counts the terminating null: 6 for a five-letter name, cut to 5.
  name.resize(size > 0 ? size - 1 : 0);
  if (!OpenPrinterW(name.data(), &printer_, nullptr)) {
    printer_ = nullptr;
    return PrinterState::NotReady;
  }
  // Plain text through the print processor ("TEXT"); a printer whose
  // processor has no such type takes the bytes as they are ("RAW").
  wchar_t document[] = L"lapscope";
  for (const wchar_t* type : {L"TEXT", L"RAW"}) {
    DOC_INFO_1W info;
    info.pDocName = document;
    info.pOutputFile = nullptr;
    info.pDatatype = const_cast<wchar_t*>(type);
    if (StartDocPrinterW(printer_, 1, reinterpret_cast<BYTE*>(&info)) != 0) {
      in_page_ = StartPagePrinter(printer_) != 0;
      return PrinterState::Ready;
    }
  }
  // No document was started, so only the handle needs closing.
  ClosePrinter(printer_);
  printer_ = nullptr;
  return PrinterState::NotReady;
}

PrinterState WinPrinter::Write(std::string_view bytes) {
  if (printer_ == nullptr) return PrinterState::NotReady;
  while (!bytes.empty()) {
    DWORD put = 0;
    // A successful call that takes nothing counts as a fault, or the loop would never end.
    if (!WritePrinter(printer_, const_cast<char*>(bytes.data()), static_cast<DWORD>(bytes.size()), &put) ||
        put == 0) {
      EndJob();
      return PrinterState::Fault;
    }
    // With 10 bytes offered and 4 taken, the next pass offers the last 6.
    bytes.remove_prefix(put);
  }
  return PrinterState::Ready;
}

void WinPrinter::EndJob() {
  if (printer_ == nullptr) return;
  if (in_page_) EndPagePrinter(printer_);
  in_page_ = false;
  EndDocPrinter(printer_);
  ClosePrinter(printer_);
  printer_ = nullptr;
}

}  // namespace lapscope
