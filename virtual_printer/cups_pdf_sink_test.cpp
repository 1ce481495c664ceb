#include "virtual_printer/cups_pdf_sink.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/printer_device.h"
#include "platform/testing/recording_cups_job.h"
#include "tests/support/test_app.h"
#include "virtual_printer/testing/rendered_files.h"

namespace tf {
namespace {

using platform::CupsJob;
using platform::PrinterDevice;
using platform::testing::RecordingServer;
using testing::pdfPageCount;

const std::string kFontPath =
    (std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "TINY3.SFP").string();

// The program's printer on a CUPS queue of the recording server.
struct CupsPrinter {
  explicit CupsPrinter(PrinterModel m = PrinterModel::dotMatrix9Pin) : model(m) {}

  RecordingServer server;
  PrinterModel model;
  std::string title = "doc.txt";
  Paper paper = Paper::letter;
  std::vector<std::string> reports;
  CupsPdfPrinter printer{server.opener(), [this] { return model; }, [this] { return title; },
                         [this](const std::string& m) { reports.push_back(m); }, [this] { return paper; }};
  PrinterDevice device{
      [this](platform::PrinterWait& wait, std::string& error) { return printer.openSink(wait, error); }};

  void print(const std::string& bytes) { device.printerWrite(bytes, false); }
};

std::string lines(int count, const std::string& text = "line") {
  std::string out;
  for (int i = 0; i < count; ++i) out += text + std::to_string(i) + "\r\n";
  return out;
}

TEST(CupsPdfPrinter, APrintJobIsOnePdfJobWithASheetAPage) {
  CupsPrinter p;
  p.print("\x1bM\x0f" + lines(40) + "\f" + lines(40));
  p.device.endJob();
  ASSERT_EQ(p.server.jobs.size(), 1u);
  const auto& job = p.server.jobs[0];
  EXPECT_EQ(job.title, "doc.txt");
  EXPECT_EQ(job.format, CupsJob::Format::pdf);
  EXPECT_TRUE(job.finished);
  EXPECT_EQ(job.data.substr(0, 5), "%PDF-");
  EXPECT_NE(job.data.find("%%EOF"), std::string::npos);
  EXPECT_EQ(pdfPageCount(job.data), 2) << "the last sheet comes out at the job's end";
}

// The job's pages are sheets of the run's paper, filled as that paper is.
TEST(CupsPdfPrinter, TheJobsSheetsAreOfThePaper) {
  for (const auto& [paper, firstSheet] :
       {std::pair{Paper::letter, 65}, std::pair{Paper::a4, 69}, std::pair{Paper::legal, 83}}) {
    SCOPED_TRACE(paperName(paper));
    CupsPrinter p;
    p.paper = paper;
    p.print(lines(firstSheet + 1));
    p.device.endJob();
    ASSERT_EQ(p.server.jobs.size(), 1u);
    const std::vector<PaperSize> sizes = testing::pdfPageSizes(p.server.jobs[0].data);
    ASSERT_EQ(sizes.size(), 2u) << "one line more than a sheet holds";
    for (const PaperSize& size : sizes) {
      EXPECT_NEAR(size.width, paperSize(paper).width, 1e-3);
      EXPECT_NEAR(size.height, paperSize(paper).height, 1e-3);
    }
  }
}

// The page objects in the bytes of a PDF sent so far.
int pageObjectsIn(const std::string& pdf) {
  int pages = 0;
  for (size_t at = pdf.find("/Type /Page /"); at != std::string::npos; at = pdf.find("/Type /Page /", at + 1))
    ++pages;
  return pages;
}

TEST(CupsPdfPrinter, EachPageGoesToTheJobAsItIsMade) {
  CupsPrinter p;
  for (int page = 0; page < 5; ++page) {
    p.print(lines(30, "page" + std::to_string(page) + "-") + "\f");
    // Each page goes by the next write at the latest, while the one after
    // it is drawn.
    if (page == 0) continue;
    ASSERT_EQ(p.server.jobs.size(), 1u);
    EXPECT_GE(pageObjectsIn(p.server.jobs[0].data), page)
        << "a page before page " << page << " was kept back";
  }
  p.device.endJob();
  EXPECT_EQ(pdfPageCount(p.server.jobs[0].data), 5);
}

TEST(CupsPdfPrinter, NothingOnPaperSendsNoJob) {
  const std::vector<std::pair<PrinterModel, std::string>> cases = {
      {PrinterModel::dotMatrix9Pin, "\x1bM\x0f\x1bS0\0331"},  // set-up strings of a crunch
      {PrinterModel::dotMatrix9Pin, "\f\r\n"},                // the Form Feed menu item
      {PrinterModel::laser, "\033E\r\n"},                     // the reset at the end of the run
  };
  for (const auto& [model, stream] : cases) {
    CupsPrinter p(model);
    p.print(stream);
    p.device.endJob();
    EXPECT_EQ(p.server.opened, 1) << "the queue is looked up at the first byte";
    EXPECT_TRUE(p.server.jobs.empty()) << "a job was made for " << stream.size() << " bytes without ink";
  }
}

TEST(CupsPdfPrinter, EachPrintJobStartsAtTheTopOfASheetOfItsOwn) {
  CupsPrinter p;
  // 40 lines of 1/6 inch leave the paper part way down the 66-line form; 60
  // more would run onto a second sheet if the next job started there.
  p.print(lines(40));
  p.device.endJob();
  p.title = "second.txt";
  p.print(lines(60));
  p.device.endJob();
  ASSERT_EQ(p.server.jobs.size(), 2u);
  EXPECT_EQ(pdfPageCount(p.server.jobs[0].data), 1);
  EXPECT_EQ(pdfPageCount(p.server.jobs[1].data), 1);
  EXPECT_EQ(p.server.jobs[1].title, "second.txt") << "the title is the document printed by then";
}

TEST(CupsPdfPrinter, TheLaserKeepsItsDownloadedFontFromJobToJob) {
  const std::string font = tf::testing::readFile(kFontPath);
  ASSERT_FALSE(font.empty());
  const std::string text = "\x1b(1333X" + lines(3) + "\f";
  // The soft font's characters are drawn as its bitmaps, which the PDF holds
  // as image masks; the built-in face's glyphs never are.
  CupsPrinter p(PrinterModel::laser);
  p.print(font + text);
  p.device.endJob();
  p.print(text);
  p.device.endJob();
  ASSERT_EQ(p.server.jobs.size(), 2u);
  EXPECT_NE(p.server.jobs[0].data.find("/IM true"), std::string::npos);
  EXPECT_NE(p.server.jobs[1].data.find("/IM true"), std::string::npos) << "the second job lost the font";

  CupsPrinter fresh(PrinterModel::laser);
  fresh.print(text);
  fresh.device.endJob();
  ASSERT_EQ(fresh.server.jobs.size(), 1u);
  EXPECT_EQ(fresh.server.jobs[0].data.find("/IM true"), std::string::npos);
}

TEST(CupsPdfPrinter, FailuresArePrinterFailuresAndTheJobIsCancelled) {
  struct Case {
    const char* name;
    std::string RecordingServer::*refusal;
  };
  const Case cases[] = {
      {"CUPS: no queue named cap", &RecordingServer::refuseOpen},
      {"CUPS: the queue cap is not accepting jobs", &RecordingServer::refuseStart},
      {"CUPS: the print server stopped taking the job", &RecordingServer::refuseWrite},
      {"CUPS: the job on cap failed", &RecordingServer::refuseFinish},
  };
  for (const Case& c : cases) {
    CupsPrinter p;
    p.server.*c.refusal = c.name;
    try {
      p.print(lines(10) + "\f");
      p.device.endJob();
      ADD_FAILURE() << c.name << ": no failure";
    } catch (const platform::PrinterFailure& failure) {
      EXPECT_EQ(std::string(failure.what()), c.name);
    }
    for (const auto& job : p.server.jobs) EXPECT_TRUE(job.cancelled) << c.name;

    // The queue works again: the next print job is whole, from the top of
    // its first sheet.
    p.server.*c.refusal = "";
    p.print(lines(60) + "\f");
    p.device.endJob();
    ASSERT_FALSE(p.server.jobs.empty()) << c.name;
    EXPECT_TRUE(p.server.jobs.back().finished) << c.name;
    EXPECT_EQ(pdfPageCount(p.server.jobs.back().data), 1) << c.name;
  }
}

TEST(CupsPdfPrinter, WhatTheWaitThrowsComesOutOfTheDevice) {
  struct GivenUp {};
  CupsPrinter p;
  p.server.onWrite = [] { throw GivenUp{}; };
  EXPECT_THROW(
      {
        p.print(lines(10) + "\f");
        p.device.endJob();
      },
      GivenUp);
  ASSERT_EQ(p.server.jobs.size(), 1u);
  EXPECT_TRUE(p.server.jobs[0].cancelled);
}

TEST(CupsPdfPrinter, APrinterChosenDuringTheRunIsInterpretedFromThen) {
  CupsPrinter p;
  p.print("dot matrix\r\n");
  p.model = PrinterModel::laser;
  // The dot-matrix page in progress comes out, then the laser's.
  p.print("\x1b&a0Rlaser\f");
  p.device.endJob();
  ASSERT_EQ(p.server.jobs.size(), 1u);
  EXPECT_EQ(pdfPageCount(p.server.jobs[0].data), 2);
}

}  // namespace
}  // namespace tf
