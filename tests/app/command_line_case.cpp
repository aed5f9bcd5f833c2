/*
 * Generates random command lines together with a random scanner fleet, turns them into real
 * arguments, and shrinks failing cases by meaning. The generators draw the fleet first, because
 * the arguments name its scanners by index, as in "{mac:2}". Arguments stay symbolic inside a
 * case, and the text is looked up in the fleet only when the case is resolved for a run or printed
 * as steps. That lets shrinking change a scanner or drop one and still have the arguments follow
 * it. The shrinker builds its candidates from a finished case and does not depend on how the case
 * was drawn.
 */
#include "app/command_line_case.h"

#include <algorithm>
#include <sstream>

namespace pellamar::test {
namespace {

// Changes only the ASCII letters A to Z, whatever the locale; digits and separators pass through,
// so it works on serials and addresses alike.
std::string Lower(std::string text) {
  for (char& c : text) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return text;
}

std::string Upper(std::string text) {
  for (char& c : text) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return text;
}

// Expects the address with dashes: "00-1B-2C" with ':' gives "00:1B:2C". Text without dashes comes
// back unchanged.
std::string WithSeparator(std::string mac, char separator) {
  std::replace(mac.begin(), mac.end(), '-', separator);
  return mac;
}

// Replaces every "{name}" or "{name:N}" placeholder in text.
std::string Substitute(const std::string& text, const Fleet& fleet, const RunFolders* folders) {
  std::string result;
  // Each round copies the plain text before a placeholder, then its replacement, and continues
  // behind the closing brace. Replacement text is never scanned again, so braces inside a folder
  // name or key do no harm.
  for (size_t pos = 0; pos < text.size();) {
    const size_t open = text.find('{', pos);
    // Without an opening brace, close becomes npos as well, so the single check below covers both
    // a missing '{' and a missing '}'. The remaining text is then copied as it stands.
    const size_t close = open == std::string::npos ? open : text.find('}', open);
    if (close == std::string::npos) {
      result += text.substr(pos);
      break;
    }
    result += text.substr(pos, open - pos);
    const std::string placeholder = text.substr(open, close - open + 1);
    // Without folders the two folder placeholders stay readable in the output, while key
    // placeholders are still written out.
    if (placeholder == "{package}") {
      result += folders != nullptr ? folders->package : placeholder;
    } else if (placeholder == "{parts}") {
      result += folders != nullptr ? folders->parts : placeholder;
    } else {
      result += KeyText(fleet, placeholder);
    }
    pos = close + 1;
  }
  return result;
}

// A key placeholder for a scanner of the fleet (an address or host name mostly for one on the
// network), or a key that names none.
rc::Gen<std::string> GenKey(const Fleet& fleet) {
  return rc::gen::exec([fleet] {
    const std::string kind = *rc::gen::element<std::string>(
        "serial", "serial-lower", "mac", "mac-colons", "mac-dots-lower", "ip", "host",
        "host-upper");
    std::vector<int> candidates;
    // Serial and mac kinds can name any scanner of the fleet; the ip and host kinds take only
    // scanners whose connection is 4.
    for (size_t i = 0; i < fleet.scanners.size(); ++i) {
      const bool network = fleet.scanners[i].connection == 4;
      if (network || kind.rfind("serial", 0) == 0 || kind.rfind("mac", 0) == 0) {
        candidates.push_back(static_cast<int>(i));
      }
    }
    // Reached when an ip or host kind was picked and no scanner has connection 4, or when the
    // fleet is empty. In an empty fleet "{serial:0}" names no scanner, and KeyText returns it
    // unchanged.
    if (candidates.empty()) return std::string("{serial:0}");
    const int index = *rc::gen::elementOf(candidates);
    // Four picks in five name a scanner of the fleet; the fifth uses a literal key without braces,
    // which Substitute leaves alone.
    const bool matching = *rc::gen::weightedElement<bool>({{4, true}, {1, false}});
    if (!matching) {
      return *rc::gen::element<std::string>("ZQ0000000000", "00-1B-2C-FF-FF-FF", "10.0.0.99",
                                            "nobody.example");
    }
    return "{" + kind + ":" + std::to_string(index) + "}";
  });
}

// One long option as one or two arguments.
rc::Gen<std::vector<std::string>> GenLongOption(const Fleet& fleet) {
  return rc::gen::exec([fleet]() -> std::vector<std::string> {
    // The weights add up to 30, so 24 in 30 options carry a scanner key, as two arguments (16) or
    // joined by '=' (8). Each of the other forms comes once in 30.
    switch (*rc::gen::weightedElement<int>(
        {{16, 0}, {8, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}})) {
      case 0:
        return {"--scanner", *GenKey(fleet)};
      case 1:
        return {"--scanner=" + *GenKey(fleet)};
      case 2:
        return {*rc::gen::element<std::string>("--scanner", "--scanner=")};
      case 3:
        return {*rc::gen::element<std::string>("--help", "--version")};
      case 4:
        return {*rc::gen::element<std::string>("--list", "--json", "--help=yes")};
      case 5:
        return {"--package", "{package}"};
      case 6:
        return {*rc::gen::element<std::string>("--bogus", "--Scanner")};
      default:
        return {"--"};
    }
  });
}

// One argument after the options: part files that exist (by absolute or relative path, quoted or
// not), mistyped ones, ones naming no part file, and (unless first) option letters that come too
// late to be options.
rc::Gen<std::string> GenPartArgument(bool first) {
  // The weights add up to 16 for the first argument and 17 for later ones. A weight of zero means
  // the option letters are never picked for the first argument, where they would still count as
  // leading options.
  return rc::gen::weightedOneOf<std::string>({
      {6, rc::gen::element<std::string>("{package}/main.qel", "{package}/scan.qel",
                                        "{parts}/main.qel", "{parts}/scan.qel")},
      {3, rc::gen::element<std::string>("{package}/flash-012500.qel", "{parts}/flash-012500.qel")},
      {2, rc::gen::element<std::string>("main.qel", "scan.qel", "flash-012500.qel",
                                        "\"{package}/main.qel\"", "\"{parts}/scan.qel\"")},
      {3, rc::gen::element<std::string>("{package}/main.qle", "{package}/mian.qel",
                                        "{package}/MAIN.QEL", "{parts}/flash-012500.qle",
                                        "{package}/missing.qel")},
      {2, rc::gen::element<std::string>("readme.txt", "{package}/release.nfo", "\"\"")},
      {first ? 0u : 1u, rc::gen::element<std::string>("-o", "-a", "-x")},
  });
}

// A key placeholder of a scanner after scanner `removed` has left the fleet: the scanners behind
// it move up by one.
std::string RenumberedKey(const std::string& argument, size_t removed) {
  // Plain arguments and "{package}/main.qel" have no colon inside braces and come back unchanged.
  // Only the number between the colon and the closing brace is rewritten, so the "--scanner="
  // prefix survives.
  const size_t open = argument.find('{');
  const size_t colon = argument.find(':', open == std::string::npos ? 0 : open);
  const size_t close = argument.find('}', colon == std::string::npos ? 0 : colon);
  if (open == std::string::npos || colon == std::string::npos || close == std::string::npos) {
    return argument;
  }
  const size_t index = std::stoul(argument.substr(colon + 1, close - colon - 1));
  // With scanner 1 removed, "{mac:3}" becomes "{mac:2}" and "{mac:0}" stays. "{mac:1}" also stays
  // and now names the scanner that moved into its place, or none if the removed one was the last.
  if (index <= removed) return argument;
  return argument.substr(0, colon + 1) + std::to_string(index - 1) + argument.substr(close);
}

}  // namespace

std::string KeyText(const Fleet& fleet, const std::string& placeholder) {
  const size_t colon = placeholder.find(':');
  if (placeholder.size() < 4 || placeholder.front() != '{' || placeholder.back() != '}' ||
      colon == std::string::npos) {
    return placeholder;
  }
  const std::string kind = placeholder.substr(1, colon - 1);
  // For "{mac:2}" the colon is at position 4, the kind is "mac" and std::stoul reads "2}" up to
  // the brace. The text behind the colon must start with a number, because std::stoul throws
  // otherwise.
  const size_t index = std::stoul(placeholder.substr(colon + 1));
  if (index >= fleet.scanners.size()) return placeholder;
  const nlohmann::json config = ScannerConfig(fleet.scanners[index]);
  const std::string serial = config.value("serialNumber", "");
  const std::string mac = config.value("mac", "");
  // A missing network section yields a JSON null, not an object, so the address and host name both
  // end up empty instead of value() throwing on it.
  const nlohmann::json network = config.value("network", nlohmann::json());
  const std::string ip = network.is_object() ? network.value("ip", "") : "";
  const std::string host = network.is_object() ? network.value("hostName", "") : "";
  if (kind == "serial") return serial;
  if (kind == "serial-lower") return Lower(serial);
  if (kind == "mac") return mac;
  if (kind == "mac-colons") return WithSeparator(mac, ':');
  if (kind == "mac-dots-lower") return Lower(WithSeparator(mac, '.'));
  // A scanner without an address or host name is named by the texts the program shows for
  // none, which match nothing.
  if (kind == "ip") return ip.empty() ? "0.0.0.0" : ip;
  if (kind == "host") return host.empty() ? "- none -" : host;
  if (kind == "host-upper") return host.empty() ? "-" : Upper(host);
  return placeholder;
}

// Each argument gives exactly one resolved argument in the same order. A key containing spaces is
// not split.
std::vector<std::string> CommandLineCase::Resolve(const RunFolders& folders) const {
  std::vector<std::string> resolved;
  for (const std::string& argument : arguments) {
    resolved.push_back(Substitute(argument, fleet, &folders));
  }
  return resolved;
}

std::string CommandLineCase::Steps() const {
  std::ostringstream out;
  out << "1. The simulator's fleet, in the order of the search:\n" << fleet.Describe();
  out << "2. The package (release.nfo of build " << kPackageBuild
      << " with main.qel, scan.qel, flash-012500.qel) lies in {package}";
  // Every branch finishes the sentence begun above and ends its line, so a new PackagePlace needs
  // its own case here.
  switch (package) {
    case PackagePlace::Nowhere:
      out << "; neither the current folder nor the program's folder holds one\n";
      break;
    case PackagePlace::CurrentFolder:
      out << ", which is the current folder\n";
      break;
    case PackagePlace::ProgramFolder:
      out << ", which is the program's folder\n";
      break;
  }
  out << "   {parts} holds the same part files without release.nfo\n";
  out << "3. The profile " << (partsEnabled ? "enables" : "does not enable")
      << " \"Download FW Parts\"\n";
  out << "4. Run: pellamar";
  for (const std::string& argument : arguments) {
    // An empty argument or one with a space is put in single quotes so that it reads as one
    // argument: "--scanner=- none -" is shown as '--scanner=- none -'.
    const std::string text = Substitute(argument, fleet, nullptr);
    out << ' ' << (text.empty() || text.find(' ') != std::string::npos ? "'" + text + "'" : text);
  }
  out << '\n';
  return out.str();
}

// Each candidate is a copy of the case with one change, listed in the order shrinking tries them.
// No change undoes another: scanners and arguments only get fewer and settings only move to their
// plain value, which is what lets repeated shrinking end. Keep this when adding a step.
rc::Seq<CommandLineCase> SimplerCases(const CommandLineCase& c) {
  std::vector<CommandLineCase> simpler;
  const auto with = [&](const auto& change) {
    CommandLineCase s = c;
    change(s);
    simpler.push_back(std::move(s));
  };
  // The last remaining scanner is never removed, so shrinking does not produce an empty fleet.
  for (size_t i = 0; c.fleet.scanners.size() > 1 && i < c.fleet.scanners.size(); ++i) {
    with([i](CommandLineCase& s) {
      s.fleet.scanners.erase(s.fleet.scanners.begin() + static_cast<std::ptrdiff_t>(i));
      // Keys behind the removed scanner must be renumbered in the same step, or they would
      // silently name a different scanner.
      for (std::string& argument : s.arguments) argument = RenumberedKey(argument, i);
    });
  }
  for (size_t i = 0; i < c.arguments.size(); ++i) {
    const auto at = static_cast<std::ptrdiff_t>(i);
    const bool takesValue = c.arguments[i] == "--scanner" || c.arguments[i] == "--package";
    // An option and its value are dropped together first, since removing just one of them changes
    // what the other means. The single removal below still offers that as a separate candidate.
    if (takesValue && i + 1 < c.arguments.size()) {
      with([at](CommandLineCase& s) {
        s.arguments.erase(s.arguments.begin() + at, s.arguments.begin() + at + 2);
      });
    }
    with([at](CommandLineCase& s) { s.arguments.erase(s.arguments.begin() + at); });
  }
  for (size_t i = 0; i < c.fleet.scanners.size(); ++i) {
    const FleetScanner& scanner = c.fleet.scanners[i];
    const auto plainer = [&](const auto& change) {
      // Holding change by reference works because the helper applies it before returning; nothing
      // keeps the lambda.
      with([i, &change](CommandLineCase& s) { change(s.fleet.scanners[i]); });
    };
    if (!scanner.fault.empty()) plainer([](FleetScanner& p) { p.fault.clear(); });
    if (scanner.connection != 1) plainer([](FleetScanner& p) { p.connection = 1; });
    if (!scanner.networkPage) plainer([](FleetScanner& p) { p.networkPage = true; });
    if (!scanner.modelSet) plainer([](FleetScanner& p) { p.modelSet = true; });
    // A scanner with connection 4 gets this step only after an earlier step has set its connection
    // to 1.
    if (!scanner.reinitialises && scanner.connection != 4) {
      plainer([](FleetScanner& p) { p.reinitialises = true; });
    }
  }
  if (c.package != PackagePlace::CurrentFolder) {
    with([](CommandLineCase& s) { s.package = PackagePlace::CurrentFolder; });
  }
  if (c.partsEnabled) with([](CommandLineCase& s) { s.partsEnabled = false; });
  return rc::seq::fromContainer(std::move(simpler));
}

namespace {

rc::Gen<CommandLineCase> GenUnshrunkCase() {
  return rc::gen::exec([] {
    CommandLineCase c;
    c.fleet = *GenFleet(12);
    c.package = *rc::gen::weightedElement<PackagePlace>({{4, PackagePlace::CurrentFolder},
                                                         {1, PackagePlace::Nowhere},
                                                         {2, PackagePlace::ProgramFolder}});
    c.partsEnabled = *rc::gen::arbitrary<bool>();

    // The one-letter options first, -a among them; then what names the part files.
    std::vector<std::string> rest = *rc::gen::container<std::vector<std::string>>(
        *rc::gen::inRange(0, 3), rc::gen::element<std::string>("-a", "-d", "-o", "-x"));
    // Up to two letters are present here, as inRange leaves out its upper bound. The added 1 lets
    // "-a" land at the end too: with two letters the position is 0, 1 or 2.
    rest.insert(rest.begin() + *rc::gen::inRange(0, static_cast<int>(rest.size()) + 1), "-a");
    // Half of the cases name no part file at all; the others get one to three arguments here.
    if (*rc::gen::weightedElement<bool>({{1, false}, {1, true}})) {
      rest.push_back(*GenPartArgument(true));
      const auto more = *rc::gen::container<std::vector<std::string>>(*rc::gen::inRange(0, 3),
                                                                      GenPartArgument(false));
      rest.insert(rest.end(), more.begin(), more.end());
      // Now and then more part files than a job takes (20).
      if (*rc::gen::inRange(0, 30) == 0) {
        // Adds 18 to 22 copies to the one to three arguments already there, 19 to 25 in all, so
        // the total falls on both sides of the limit.
        rest.insert(rest.end(), static_cast<size_t>(*rc::gen::inRange(18, 23)), "{parts}/scan.qel");
      }
    }

    // Long options anywhere.
    c.arguments = rest;
    const int longOptions = *rc::gen::weightedElement<int>({{10, 0}, {10, 1}, {1, 2}});
    for (int i = 0; i < longOptions; ++i) {
      const std::vector<std::string> option = *GenLongOption(c.fleet);
      // Both halves of a two-argument option go in next to each other, but a second long option
      // may still land between them.
      const int at = *rc::gen::inRange(0, static_cast<int>(c.arguments.size()) + 1);
      c.arguments.insert(c.arguments.begin() + at, option.begin(), option.end());
    }
    return c;
  });
}

}  // namespace

// The generators' own picks mostly cannot shrink; the case shrinks by its meaning instead.
rc::Gen<CommandLineCase> GenCommandLineCase() {
  const rc::Gen<CommandLineCase> unshrunk = GenUnshrunkCase();
  return rc::Gen<CommandLineCase>([unshrunk](const rc::Random& random, int size) {
    // Taking value() keeps the drawn case and drops the shrinks of the single picks. shrinkRecur
    // then calls SimplerCases again on each candidate it follows.
    return rc::shrinkable::shrinkRecur(unshrunk(random, size).value(), &SimplerCases);
  });
}

// RapidCheck finds this overload through the namespace of the type and uses it to print a
// counterexample; the leading line break puts the first step on its own line.
void showValue(const CommandLineCase& c, std::ostream& os) { os << '\n' << c.Steps(); }

}  // namespace pellamar::test
