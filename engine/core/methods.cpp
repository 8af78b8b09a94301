/*
 * Finds and runs component members by name. A lookup climbs from the target's own type through its
 * bases and compares argument kinds with the registered overloads, so a derived type's signature
 * wins over the same one in a base. CallMethod invokes the match and hands a returned routine to
 * the target. When nothing fits, the lookup also says whether the name was known, which decides if
 * and how the failure is logged.
 */
#include "engine/core/methods.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/typeinfo.h"

namespace engine {

bool MethodOverload::Accepts(const ValueList& args) const {
  // Equal sizes make the indexing below valid, and the builder's invokers later read args by
  // position without checking again.
  if (args.size() != parameters.size()) return false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i].kind() != parameters[i]) return false;
  }
  return true;
}

namespace {

struct Lookup {
  const MethodOverload* match = nullptr;
  bool named = false;  // some type of the chain registers the name
};

// A name found with the wrong kinds does not end the climb: if the derived type has only Fire(int)
// and its base Fire(string), a string argument still reaches the base.
Lookup Resolve(const Component& target, std::string_view name, const ValueList& args) {
  Lookup out;
  for (const TypeInfo* type = &target.GetType(); type != nullptr; type = type->base) {
    if (type->methods == nullptr) continue;
    const std::vector<MethodOverload>* overloads = type->methods->Find(name);
    if (overloads == nullptr) continue;
    out.named = true;
    for (const MethodOverload& o : *overloads) {
      if (o.Accepts(args)) {
        out.match = &o;
        return out;
      }
    }
  }
  return out;
}

// Lists derived signatures first; one registered by both a type and its base appears twice.
std::string Signatures(const Component& target, std::string_view name) {
  std::string out;
  for (const TypeInfo* type = &target.GetType(); type != nullptr; type = type->base) {
    if (type->methods == nullptr) continue;
    const std::vector<MethodOverload>* overloads = type->methods->Find(name);
    if (overloads == nullptr) continue;
    for (const MethodOverload& o : *overloads) {
      if (!out.empty()) out += ", ";
      out += "(";
      for (std::size_t i = 0; i < o.parameters.size(); ++i) {
        if (i > 0) out += ", ";
        out += ValueKindName(o.parameters[i]);
      }
      out += ")";
    }
  }
  return out;
}

}  // namespace

void detail::LogBadCall(const Component& target, std::string_view name, const ValueList& args, bool named) {
  if (named) {
    Log::Error(target.ToString() + ": no overload of '" + std::string(name) + "' takes " +
               DescribeKinds(args) + "; it takes " + Signatures(target, name));
  } else {
    Log::Error(target.ToString() + " has no method '" + std::string(name) + "'");
  }
}

const MethodOverload* FindMethod(const Component& target, std::string_view name, const ValueList& args) {
  return Resolve(target, name, args).match;
}

bool HasMethod(const Component& target, std::string_view name) {
  for (const TypeInfo* type = &target.GetType(); type != nullptr; type = type->base) {
    if (type->methods != nullptr && type->methods->Find(name) != nullptr) return true;
  }
  return false;
}

bool CallMethod(Component& target, std::string_view name, const ValueList& args, bool logMissing) {
  const Lookup found = Resolve(target, name, args);
  if (found.match == nullptr) {
    // A known name with the wrong kinds is always a fault of the caller; an unknown one is
    // normal for messages sent to every component of an object.
    if (found.named || logMissing) detail::LogBadCall(target, name, args, found.named);
    return false;
  }
  if (found.match->routine) {
    // Checked before invoking, so the member is not called at all on a component that cannot host
    // its routine.
    auto* host = dynamic_cast<Behaviour*>(&target);
    if (host == nullptr) {
      Log::Error(target.ToString() + ": routine method '" + std::string(name) + "' needs a behaviour to run on");
      return false;
    }
    Routine routine;
    found.match->invoke(target, args, nullptr, &routine);
    return !host->StartRoutine(std::move(routine).Named(std::string(name))).empty();
  }
  // With no result pointer, a returned value is dropped.
  found.match->invoke(target, args, nullptr, nullptr);
  return true;
}

}  // namespace engine
