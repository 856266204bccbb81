// tolvipinyin._native: the Python binding of tolvi::Pinyin.
//
// Every call that converts releases the interpreter lock for reading the
// input (a str or bytes object is immutable, and the caller's reference
// keeps it alive), the engine and the line-break rule, and takes it again
// only to make (and for a str, grow or widen) the result object. Each
// instance has a mutex, always taken with the interpreter lock released
// (a str's conversion takes the interpreter lock for those moments while
// it holds the mutex; no thread waits for the mutex holding the
// interpreter lock, so the two never wait for each other): the engine
// serves one call at a time per instance, so a second thread calling the
// same instance waits instead of corrupting the table.
//
// The Python-facing names (tolvipinyin.Pinyin with its default dictionary,
// DictionaryError) are completed in tolvipinyin/__init__.py.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tolvi/pinyin.h>

#include "text.h"
#include "tools/cli/batches.h"
#include "tools/words/user_words.h"

namespace py = pybind11;

namespace tolvi::python {

namespace {

Layout ParseLayout(const std::string& layout, const std::string& form) {
  Layout result;
  if (layout == "annotated") {
    result.flag1 = 0;
  } else if (layout == "inline") {
    result.flag1 = 1;
  } else if (layout == "readings") {
    result.flag1 = 2;
  } else {
    throw py::value_error("unknown layout '" + layout + "' (use annotated, inline or readings)");
  }
  if (form == "word") {
    result.Flag0 = 0;
  } else if (form == "syllable") {
    result.Flag0 = 1;
  } else {
    throw py::value_error("unknown form '" + form + "' (use word or syllable)");
  }
  return result;
}

// A Python int in [low, high]; other ints raise ValueError (the argument's
// type was right, its value is not), other types TypeError.
long long IntInRange(const py::handle& value, const char* name, long long low, long long high) {
  if (!PyLong_Check(value.ptr())) {
    throw py::type_error(std::string(name) + " must be an int, not " +
                         Py_TYPE(value.ptr())->tp_name);
  }
  int overflow = 0;
  const long long number = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
  if (overflow != 0 || number < low || number > high) {
    throw py::value_error(std::string(name) + " must be from " + std::to_string(low) + " to " +
                          std::to_string(high) + ", not " + py::repr(value).cast<std::string>());
  }
  return number;
}

// UTF-16LE bytes of a Python str, lone surrogates kept as units.
std::u16string ToUtf16(const py::str& text) {
  py::object bytes = py::reinterpret_steal<py::object>(
      PyUnicode_AsEncodedString(text.ptr(), "utf-16-le", "surrogatepass"));
  if (!bytes) throw py::error_already_set();
  char* data = nullptr;
  Py_ssize_t size = 0;
  PyBytes_AsStringAndSize(bytes.ptr(), &data, &size);
  std::u16string units(static_cast<std::size_t>(size) / 2, u'\0');
  std::memcpy(units.data(), data, units.size() * 2);
  return units;
}

py::str FromUtf16(const std::u16string& units) {
  int byte_order = -1;  // little-endian, which is how char16_t lies in memory here
  PyObject* text = PyUnicode_DecodeUTF16(reinterpret_cast<const char*>(units.data()),
                                         static_cast<Py_ssize_t>(units.size() * 2),
                                         "surrogatepass", &byte_order);
  if (text == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(text);
}

// The maximum code point that gives a new str the kind of `level` (see
// ResultRoom).
Py_UCS4 MaxOfLevel(int level) {
  static constexpr Py_UCS4 kMax[] = {0x7F, 0xFF, 0xFFFF, 0x10FFFF};
  return kMax[level];
}

// A str's conversion result written straight into the str that is
// returned: made, grown and widened with the interpreter lock taken for
// the moment it takes (the conversion runs without it), its length cut to
// the code points written at the end. Until then the str is referenced from
// here alone, and its code points past those written are not yet text.
class StrRoom : public ResultRoom {
 public:
  void* Resize(std::size_t capacity, int level, std::size_t kept) override {
    py::gil_scoped_acquire gil;
    const auto length = static_cast<Py_ssize_t>(capacity);
    if (str_ && level == level_) {
      PyObject* str = str_.release().ptr();
      // Shrinks or grows the str where it lies when it can, else copies
      // it; on failure the str is gone.
      if (PyUnicode_Resize(&str, length) != 0) throw py::error_already_set();
      str_ = py::reinterpret_steal<py::object>(str);
    } else {
      PyObject* str = PyUnicode_New(length, MaxOfLevel(level));
      if (str == nullptr) throw py::error_already_set();
      py::object made = py::reinterpret_steal<py::object>(str);
      if (kept > 0 && PyUnicode_CopyCharacters(str, 0, str_.ptr(), 0,
                                               static_cast<Py_ssize_t>(kept)) < 0) {
        throw py::error_already_set();
      }
      str_ = std::move(made);
      level_ = level;
    }
    return PyUnicode_DATA(str_.ptr());
  }

  // The str of the first `code_points` code points; the lock must be held.
  // A str whose room is at most a quarter larger is cut short where it
  // lies, its length set and its terminating 0 written, as CPython cuts a
  // str it has just made: giving the rest back to the allocator would make
  // the next, equally large conversion map its memory afresh (a block
  // larger than the last one freed is mapped apart), and page faults
  // would then cost more than the conversion adds.
  py::object Finish(std::size_t code_points) {
    if (!str_) return py::str();
    PyObject* str = str_.release().ptr();
    const auto length = static_cast<Py_ssize_t>(code_points);
    const Py_ssize_t room = PyUnicode_GET_LENGTH(str);
    if (length > 0 && room - length <= room / 4) {
      reinterpret_cast<PyASCIIObject*>(str)->length = length;
      PyUnicode_WRITE(PyUnicode_KIND(str), PyUnicode_DATA(str), length, 0);
    } else if (PyUnicode_Resize(&str, length) != 0) {
      throw py::error_already_set();
    }
    return py::reinterpret_steal<py::object>(str);
  }

 private:
  py::object str_;
  int level_ = -1;
};

class PyPinyin {
 public:
  // `words`: word lists layered over the folder, later lists winning, as
  // tolvipinyin --words layers them.
  PyPinyin(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& words)
      : folder_(folder), words_(words) {
    py::gil_scoped_release release;
    if (words.empty()) {
      pinyin_.emplace(folder);
    } else {
      pinyin_.emplace(words::MakePinyin(folder, words));
    }
  }

  py::object Convert(const py::object& text, const std::string& layout_name,
                     const std::string& form, const py::object& width) {
    const Layout layout = ParseLayout(layout_name, form);
    const auto char_num = static_cast<std::int16_t>(IntInRange(width, "width", 11, 32767));
    const bool is_str = PyUnicode_Check(text.ptr());
    if (!is_str && !PyBytes_Check(text.ptr())) {
      throw py::type_error(std::string("text must be str or bytes, not ") +
                           Py_TYPE(text.ptr())->tp_name);
    }
    if (is_str) return ConvertStr(text, layout, char_num);
    const std::string_view input(PyBytes_AS_STRING(text.ptr()),
                                 static_cast<std::size_t>(PyBytes_GET_SIZE(text.ptr())));
    std::string out;
    {
      py::gil_scoped_release release;
      std::lock_guard<std::mutex> lock(mutex_);
      pinyin_->CharNum(char_num);
      out = ConvertUtf8(*pinyin_, input, layout, "text");
    }
    return py::bytes(out);
  }

  // A str goes to the engine as UTF-16 straight from the code points the
  // str object holds, and the result comes back the same way, without UTF-8
  // in between: the text is converted while the lock is released (the str
  // is immutable and `text` keeps it alive), each batch's result written
  // into the result str as it comes (see StrRoom).
  py::object ConvertStr(const py::object& text, Layout layout, std::int16_t char_num) {
    PyObject* object = text.ptr();
    const int kind = PyUnicode_KIND(object);
    const void* data = PyUnicode_DATA(object);
    const auto size = static_cast<std::size_t>(PyUnicode_GET_LENGTH(object));
    StrRoom room;
    StrResult result;
    std::size_t fault = 0;
    bool valid = false;
    {
      py::gil_scoped_release release;
      std::lock_guard<std::mutex> lock(mutex_);
      pinyin_->CharNum(char_num);
      valid = ConvertCodePoints(*pinyin_, data, kind, size, layout, room, result, fault);
    }
    if (!valid) {
      const Py_UCS4 point = PyUnicode_READ(kind, data, static_cast<Py_ssize_t>(fault));
      char code[8];
      std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(point));
      throw py::value_error("text holds the lone surrogate U+" + std::string(code) +
                            " at index " + std::to_string(fault) +
                            ", which has no UTF-8 form: only valid Unicode text is converted");
    }
    return room.Finish(result.code_points);
  }

  void ConvertFilePath(const std::filesystem::path& source, const std::filesystem::path& target,
                       const std::string& layout_name, const std::string& form,
                       const py::object& width) {
    const Layout layout = ParseLayout(layout_name, form);
    const auto char_num = static_cast<std::int16_t>(IntInRange(width, "width", 11, 32767));
    py::gil_scoped_release release;
    std::lock_guard<std::mutex> lock(mutex_);
    pinyin_->CharNum(char_num);
    ConvertFile(*pinyin_, source, target, layout);
  }

  py::tuple ChangeText(const py::object& text, const py::object& flag0, const py::object& flag1) {
    if (!PyUnicode_Check(text.ptr())) {
      throw py::type_error(std::string("text must be str, not ") + Py_TYPE(text.ptr())->tp_name);
    }
    const auto Flag0 = static_cast<std::uint8_t>(IntInRange(flag0, "flag0", 0, 255));
    const auto f1 = static_cast<std::uint8_t>(IntInRange(flag1, "flag1", 0, 255));
    std::u16string units = ToUtf16(py::reinterpret_borrow<py::str>(text));
    std::optional<std::u16string> result;
    {
      py::gil_scoped_release release;
      std::lock_guard<std::mutex> lock(mutex_);
      result = pinyin_->ChangeText(units, Flag0, f1);
    }
    py::object first = result ? py::object(FromUtf16(*result)) : py::object(py::none());
    return py::make_tuple(first, FromUtf16(units));
  }

  int CharNum() {
    py::gil_scoped_release release;
    std::lock_guard<std::mutex> lock(mutex_);
    return pinyin_->CharNum();
  }

  void SetCharNum(const py::object& count) {
    const auto value = static_cast<std::int16_t>(IntInRange(count, "char_num", -32768, 32767));
    py::gil_scoped_release release;
    std::lock_guard<std::mutex> lock(mutex_);
    pinyin_->CharNum(value);
  }

  const std::filesystem::path& folder() const { return folder_; }
  const std::vector<std::filesystem::path>& words() const { return words_; }

 private:
  std::filesystem::path folder_;
  std::vector<std::filesystem::path> words_;
  std::mutex mutex_;
  std::optional<Pinyin> pinyin_;
};

py::str FsDecode(const std::filesystem::path& path) {
  const std::string& native = path.native();
  PyObject* text = PyUnicode_DecodeFSDefaultAndSize(native.data(),
                                                    static_cast<Py_ssize_t>(native.size()));
  if (text == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(text);
}

void RaiseDictionaryError(const DictionaryError& error) {
  py::object type = py::module_::import("tolvipinyin._errors").attr("DictionaryError");
  py::object value = type(error.what(), FsDecode(error.file()), error.line());
  PyErr_SetObject(type.ptr(), value.ptr());
}

}  // namespace
}  // namespace tolvi::python

PYBIND11_MODULE(_native, m) {
  using namespace tolvi;
  using namespace tolvi::python;
  m.doc() = "The native part of tolvipinyin; use the tolvipinyin package instead.";

  py::register_exception_translator([](std::exception_ptr failure) {
    try {
      if (failure) std::rethrow_exception(failure);
    } catch (const DictionaryError& error) {
      RaiseDictionaryError(error);
    } catch (const cli::InputError& error) {
      PyErr_SetString(PyExc_ValueError, error.what());
    } catch (const cli::IoError& error) {
      PyErr_SetString(PyExc_OSError, error.what());
    }
  });

  m.def(
      "check_options",
      [](const std::string& layout, const std::string& form, const py::object& width) {
        ParseLayout(layout, form);
        IntInRange(width, "width", 11, 32767);
      },
      py::arg("layout"), py::arg("form"), py::arg("width"),
      "Raises what Pinyin.convert raises for these options, before any work is sent out.");

  // The copies of a str's conversion alone, for the tests (see text.h).
  m.def("_wide_loops", &WideLoopsRun);
  m.def(
      "_engine_text",
      [](const py::str& text, bool lf_text, bool wide) {
        PyObject* object = text.ptr();
        std::u16string units;
        std::size_t fault = 0;
        if (!EngineText(PyUnicode_DATA(object), PyUnicode_KIND(object),
                        static_cast<std::size_t>(PyUnicode_GET_LENGTH(object)), lf_text, wide,
                        units, fault)) {
          throw py::value_error("surrogate at index " + std::to_string(fault));
        }
        return py::bytes(reinterpret_cast<const char*>(units.data()), units.size() * 2);
      },
      py::arg("text"), py::arg("lf_text"), py::arg("wide"),
      "The engine text of `text` (UTF-16LE bytes), as one batch.");
  m.def(
      "_result_text",
      [](const py::bytes& units, bool lf_text, int level, bool wide) {
        if (level < 0 || level > 3) throw py::value_error("level must be from 0 to 3");
        const std::string_view bytes(units);
        const std::u16string engine(reinterpret_cast<const char16_t*>(bytes.data()),
                                    bytes.size() / 2);
        int needed = 0;
        const std::string points = ResultText(engine, lf_text, level, wide, needed);
        const int kind = level <= 1 ? PyUnicode_1BYTE_KIND
                         : level == 2 ? PyUnicode_2BYTE_KIND
                                      : PyUnicode_4BYTE_KIND;
        const std::size_t width = level <= 1 ? 1 : level == 2 ? 2 : 4;
        PyObject* text = PyUnicode_FromKindAndData(kind, points.data(),
                                                   static_cast<Py_ssize_t>(points.size() / width));
        if (text == nullptr) throw py::error_already_set();
        return py::make_tuple(py::reinterpret_steal<py::str>(text), needed);
      },
      py::arg("units"), py::arg("lf_text"), py::arg("level"), py::arg("wide"),
      "The code points of the engine result `units` (UTF-16LE bytes) written at the width of "
      "`level`, and the least level that holds them.");

  py::class_<PyPinyin>(m, "Pinyin", R"doc(
A converter loaded from one dictionary folder (Char.lib, BiChar.lib,
TriChar.lib, QuadrChar.lib).

An instance holds about 8.5 MB of tables and serves one call at a time:
calls from several threads on the same instance wait for each other (the
conversion itself runs without the interpreter lock). For parallel work give
each thread its own instance, or use tolvipinyin.convert, which keeps one per
thread.
)doc")
      .def(py::init<const std::filesystem::path&, const std::vector<std::filesystem::path>&>(),
           py::arg("dict_dir"), py::arg("words"))
      .def("convert", &PyPinyin::Convert, py::arg("text"), py::arg("layout") = "readings",
           py::arg("form") = "word", py::arg("width") = 75, R"doc(
Converts `text` and returns what the tolvipinyin command writes for it.

text: str (returns str) or UTF-8 bytes (returns bytes).
layout: "readings" (the Pinyin alone), "inline" (each word followed by its
    Pinyin) or "annotated" (a line of Pinyin above each line of text).
form: "word" (a word's syllables written together) or "syllable".
width: the annotated layout's line width, 11 to 32767; also stored as
    char_num.

Line breaks: "\n" and "\r\n" both break lines and the result keeps the
input's convention; the first "\n" decides (after "\r": CR LF text, in which
a lone "\n" is an ordinary character; otherwise LF text, in which "\r" is an
ordinary character).

Raises ValueError for an unknown layout or form, a width out of range,
bytes that are not UTF-8 and lone surrogates in a str; TypeError for text of
another type.
)doc")
      .def("convert_file", &PyPinyin::ConvertFilePath, py::arg("source"), py::arg("target"),
           py::arg("layout") = "readings", py::arg("form") = "word", py::arg("width") = 75,
           R"doc(
Converts the UTF-8 file `source` into `target` (created or replaced) in
pieces of whole lines, with the same output as convert() of its bytes and as
the tolvipinyin command. Raises OSError when a file cannot be opened, read or
written, ValueError for ill-formed UTF-8 (the target then holds the output of
the lines before the fault).
)doc")
      .def("change_text", &PyPinyin::ChangeText, py::arg("text"), py::arg("flag0"),
           py::arg("flag1"), R"doc(
The engine's own call: converts `text` (str; the line break is "\r\n") with
the selector pair (flag0, flag1), each 0 to 255, and returns
(result, text_after). result is None when the pair names no layout (flag0
not 0 or 1, or flag1 not 0, 1 or 2). text_after is the engine's rewritten
text argument: for the pairs (0,0), (0,2), (1,2) the text followed by two
"\0"; for (1,0) the annotated character line before wrapping; for (0,1) and
(1,1) empty (two "\0" when the text was empty); unchanged otherwise. Lone
surrogates pass through in both directions.
)doc")
      .def_property("char_num", &PyPinyin::CharNum, &PyPinyin::SetCharNum, R"doc(
The annotated layout's line width (75 when created). Assigning a value above
10 stores it; any other value is ignored, as in the engine.
)doc")
      .def_property_readonly(
          "dict_dir", [](const PyPinyin& self) { return FsDecode(self.folder()); },
          "The dictionary folder the instance was loaded from.")
      .def_property_readonly(
          "words",
          [](const PyPinyin& self) {
            py::list names;
            for (const std::filesystem::path& list : self.words()) names.append(FsDecode(list));
            return py::tuple(names);
          },
          "The word lists layered over the dictionary folder, in their order (a tuple).");
}
