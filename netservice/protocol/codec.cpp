/*
 * Turns message structs into msgpack arrays and back without code per message. Each struct lists
 * its members through Fields(visitor), and the visitor decides the work: FieldCounter counts,
 * FieldWriter packs, FieldReader fills. A message goes out as its type number followed by its
 * fields in Fields order, so that order is the wire format. Decoding unpacks under WireLimits,
 * picks the variant alternative by the type number and turns exceptions into nullopt with an error
 * text. ChannelFor separately picks the channel a message travels on.
 */
#include "netservice/protocol/codec.h"

#include <exception>
#include <limits>
#include <type_traits>
#include <utility>

#include "netservice/protocol/wire_detail.h"

namespace netservice {
namespace {

using detail::DecodeError;
using detail::Packer;

// The int is only a placeholder visitor: the check asks whether the call is well-formed and never
// runs it.
template <class T>
concept Record = requires(T& t, int& v) { t.Fields(v); };

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

// A msgpack array states its length up front, so one Fields pass counts before a second pass
// writes; both must visit the same fields. Calling the visitor with two members and then with one
// yields 3.
struct FieldCounter {
  std::uint32_t count = 0;
  template <class... T>
  void operator()(T&...) {
    count += static_cast<std::uint32_t>(sizeof...(T));
  }
};

struct FieldWriter {
  Packer& packer;

  template <class... T>
  void operator()(T&... fields) {
    (Write(fields), ...);
  }

  template <class T>
  void Write(const T& field) {
    // The order of the branches matters: bool and uint8_t are integral too, so they must be caught
    // before the general integer branch.
    if constexpr (std::is_same_v<T, bool>) {
      field ? packer.pack_true() : packer.pack_false();
    } else if constexpr (std::is_enum_v<T>) {
      // Goes by the underlying type, so an enum over uint8_t ends in the pack_uint8 branch.
      Write(static_cast<std::underlying_type_t<T>>(field));
    } else if constexpr (std::is_same_v<T, std::uint8_t>) {
      packer.pack_uint8(field);
    } else if constexpr (std::is_integral_v<T>) {
      packer.pack(static_cast<std::int64_t>(field));
    } else if constexpr (std::is_same_v<T, double>) {
      packer.Float64(field);
    } else if constexpr (std::is_same_v<T, std::string>) {
      packer.pack(field);
    } else if constexpr (std::is_same_v<T, engine::Value>) {
      detail::PackValue(packer, field);
    } else if constexpr (std::is_same_v<T, engine::ValueList>) {
      detail::PackArray(packer, field);
    } else if constexpr (std::is_same_v<T, engine::ValueTextTable>) {
      detail::PackTextTable(packer, field);
    } else if constexpr (std::is_same_v<T, engine::Vector3> ||
                         std::is_same_v<T, engine::Quaternion>) {
      detail::PackValue(packer, engine::Value(field));
    } else if constexpr (std::is_same_v<T, Bytes>) {
      packer.pack_bin(static_cast<std::uint32_t>(field.size()));
      packer.pack_bin_body(reinterpret_cast<const char*>(field.data()),
                           static_cast<std::uint32_t>(field.size()));
    } else if constexpr (IsVector<T>::value) {
      packer.pack_array(static_cast<std::uint32_t>(field.size()));
      // Items recurse through Write, so a list of records becomes an array of arrays.
      for (const auto& item : field) Write(item);
    } else {
      static_assert(Record<T>, "no wire form for this field type");
      WriteRecord(field);
    }
  }

  template <class T>
  void WriteRecord(const T& record) {
    T& fields = const_cast<T&>(record);  // Fields() only reads here
    FieldCounter counter;
    fields.Fields(counter);
    packer.pack_array(counter.count);
    fields.Fields(*this);
  }
};

// Walks one msgpack array with next as the cursor. Fields are matched by position alone, so a new
// field has to go at the end of Fields: with 3 items sent for 5 fields, the first 3 are read and
// the last 2 keep their defaults. Items beyond the last field are left unread.
struct FieldReader {
  const msgpack::object* items;
  std::uint32_t size;
  std::uint32_t next = 0;
  const WireLimits& limits;

  template <class... T>
  void operator()(T&... fields) {
    (Take(fields), ...);
  }

  template <class T>
  void Take(T& field) {
    if (next >= size) return;  // fields a sender did not know keep their defaults
    Read(items[next++], field, limits);
  }

  // Checks the range before the cast, which would otherwise change the value. For uint8_t, 255
  // passes while 300 and -1 throw; for int8_t, -128 passes and -129 throws. msgpack tags integers
  // by sign, hence the two branches.
  template <class T>
  static void ReadInteger(const msgpack::object& o, T& out) {
    if (o.type == msgpack::type::POSITIVE_INTEGER) {
      if (o.via.u64 > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
        throw DecodeError("integer out of range");
      }
      out = static_cast<T>(o.via.u64);
    } else if (o.type == msgpack::type::NEGATIVE_INTEGER) {
      if constexpr (std::is_signed_v<T>) {
        if (o.via.i64 < static_cast<std::int64_t>(std::numeric_limits<T>::min())) {
          throw DecodeError("integer out of range");
        }
        out = static_cast<T>(o.via.i64);
      } else {
        throw DecodeError("negative where unsigned expected");
      }
    } else {
      throw DecodeError("integer expected");
    }
  }

  template <class T>
  static void Read(const msgpack::object& o, T& out, const WireLimits& limits) {
    if constexpr (std::is_same_v<T, bool>) {
      if (o.type != msgpack::type::BOOLEAN) throw DecodeError("bool expected");
      out = o.via.boolean;
    } else if constexpr (std::is_enum_v<T>) {
      std::underlying_type_t<T> raw{};
      // Only the underlying type's range is checked, so raw may match no enumerator.
      ReadInteger(o, raw);
      out = static_cast<T>(raw);
    } else if constexpr (std::is_integral_v<T>) {
      ReadInteger(o, out);
    } else if constexpr (std::is_same_v<T, double>) {
      if (o.type == msgpack::type::FLOAT64 || o.type == msgpack::type::FLOAT32) {
        // msgpack-c keeps a FLOAT32 widened in the same f64 member, so one read serves both.
        out = o.via.f64;
      } else if (o.type == msgpack::type::POSITIVE_INTEGER) {
        out = static_cast<double>(o.via.u64);
      } else if (o.type == msgpack::type::NEGATIVE_INTEGER) {
        out = static_cast<double>(o.via.i64);
      } else {
        throw DecodeError("number expected");
      }
    } else if constexpr (std::is_same_v<T, std::string>) {
      if (o.type != msgpack::type::STR) throw DecodeError("text expected");
      if (o.via.str.size > limits.maxText) throw DecodeError("text too long");
      out.assign(o.via.str.ptr, o.via.str.size);
    } else if constexpr (std::is_same_v<T, engine::Value>) {
      out = detail::ReadValue(o, limits, 0);
    } else if constexpr (std::is_same_v<T, engine::ValueList>) {
      // ReadValue yields a Value of whatever kind was sent, so the kind is checked before Get
      // takes the list out.
      engine::Value v = detail::ReadValue(o, limits, 0);
      if (!v.Is<engine::ValueArray>()) throw DecodeError("list expected");
      out = std::move(v.Get<engine::ValueArray>());
    } else if constexpr (std::is_same_v<T, engine::ValueTextTable>) {
      engine::Value v = detail::ReadValue(o, limits, 0);
      if (!v.Is<engine::ValueTextTable>()) throw DecodeError("text table expected");
      out = std::move(v.Get<engine::ValueTextTable>());
    } else if constexpr (std::is_same_v<T, engine::Vector3> ||
                         std::is_same_v<T, engine::Quaternion>) {
      engine::Value v = detail::ReadValue(o, limits, 0);
      if (!v.Is<T>()) throw DecodeError("vector expected");
      out = v.Get<T>();
    } else if constexpr (std::is_same_v<T, Bytes>) {
      if (o.type != msgpack::type::BIN) throw DecodeError("bytes expected");
      const auto* p = reinterpret_cast<const std::uint8_t*>(o.via.bin.ptr);
      out.assign(p, p + o.via.bin.size);
    } else if constexpr (IsVector<T>::value) {
      if (o.type != msgpack::type::ARRAY) throw DecodeError("list expected");
      // Tested before resize allocates room for the declared count.
      if (o.via.array.size > limits.maxEntries) throw DecodeError("too many entries");
      // Cleared first so that resize builds fresh elements: a record leaves fields the sender
      // omitted untouched, and an old element's values would show through there.
      out.clear();
      out.resize(o.via.array.size);
      for (std::uint32_t i = 0; i < o.via.array.size; ++i) Read(o.via.array.ptr[i], out[i], limits);
    } else {
      static_assert(Record<T>, "no wire form for this field type");
      if (o.type != msgpack::type::ARRAY) throw DecodeError("record expected");
      // A nested record gets its own cursor, so its missing or extra items do not shift the fields
      // of the record around it.
      FieldReader reader{o.via.array.ptr, o.via.array.size, 0, limits};
      out.Fields(reader);
    }
  }
};

// Writes the array header itself instead of calling WriteRecord because the type number shares the
// array with the fields: a message with 3 fields becomes an array of 4, type first. DecodeVariant
// relies on that layout.
template <class Variant>
Bytes EncodeVariant(const Variant& message) {
  msgpack::sbuffer buffer;
  Packer packer(buffer);
  std::visit(
      [&](const auto& m) {
        using T = std::remove_cvref_t<decltype(m)>;
        T& fields = const_cast<T&>(m);
        FieldCounter counter;
        fields.Fields(counter);
        packer.pack_array(counter.count + 1);
        packer.pack_uint8(static_cast<std::uint8_t>(T::kType));
        FieldWriter writer{packer};
        fields.Fields(writer);
      },
      message);
  return detail::ToBytes(buffer);
}

// Tries the alternatives in turn by compile-time recursion, since the variant index must be a
// constant while the type arrives at run time. False means no alternative has that type, as when a
// type belongs only to the other direction's variant.
template <class Variant, std::size_t I = 0>
bool DecodeAlternative(MessageType type, FieldReader& reader, std::optional<Variant>& out) {
  if constexpr (I < std::variant_size_v<Variant>) {
    using T = std::variant_alternative_t<I, Variant>;
    if (T::kType == type) {
      T message;
      message.Fields(reader);
      out.emplace(std::in_place_index<I>, std::move(message));
      return true;
    }
    return DecodeAlternative<Variant, I + 1>(type, reader, out);
  } else {
    return false;
  }
}

template <class Variant>
std::optional<Variant> DecodeVariant(std::span<const std::uint8_t> bytes, const WireLimits& limits,
                                     std::string* error) {
  try {
    // The handle owns what root and the field reader point into, so it has to stay alive until the
    // message is built.
    msgpack::object_handle handle = detail::Unpack(bytes, limits);
    const msgpack::object& root = handle.get();
    // An empty list must be turned away too: element 0 is read next, and size - 1 would wrap to a
    // huge count.
    if (root.type != msgpack::type::ARRAY || root.via.array.size == 0) {
      throw DecodeError("message is not a list");
    }
    std::uint8_t raw = 0;
    FieldReader::ReadInteger(root.via.array.ptr[0], raw);
    FieldReader reader{root.via.array.ptr + 1, root.via.array.size - 1, 0, limits};
    std::optional<Variant> out;
    if (!DecodeAlternative<Variant>(static_cast<MessageType>(raw), reader, out)) {
      throw DecodeError("unknown message type");
    }
    return out;
  } catch (const std::exception& e) {
    // A field that throws halfway discards the partly filled message, so the caller gets a whole
    // one or nullopt. On success error is left untouched.
    if (error != nullptr) *error = e.what();
    return std::nullopt;
  }
}

}  // namespace

Bytes Encode(const ClientMessage& message) { return EncodeVariant(message); }
Bytes Encode(const ServiceMessage& message) { return EncodeVariant(message); }

std::optional<ClientMessage> DecodeClientMessage(std::span<const std::uint8_t> bytes,
                                                 const WireLimits& limits, std::string* error) {
  return DecodeVariant<ClientMessage>(bytes, limits, error);
}

std::optional<ServiceMessage> DecodeServiceMessage(std::span<const std::uint8_t> bytes,
                                                   const WireLimits& limits, std::string* error) {
  return DecodeVariant<ServiceMessage>(bytes, limits, error);
}

MessageType TypeOf(const ClientMessage& message) {
  return std::visit([](const auto& m) { return std::remove_cvref_t<decltype(m)>::kType; }, message);
}
MessageType TypeOf(const ServiceMessage& message) {
  return std::visit([](const auto& m) { return std::remove_cvref_t<decltype(m)>::kType; }, message);
}

// An event raised with reliable == false shares the unsequenced channel with stream packets; the
// rest, reliable events included, goes Reliable.
Channel ChannelFor(const ClientMessage& message) {
  if (std::holds_alternative<StreamPacket>(message)) return Channel::Unsequenced;
  if (const auto* e = std::get_if<RaiseEvent>(&message); e != nullptr && !e->reliable) {
    return Channel::Unsequenced;
  }
  return Channel::Reliable;
}

// A relayed event goes out Reliable whatever flag it was raised with; only relayed streams do not.
Channel ChannelFor(const ServiceMessage& message) {
  return std::holds_alternative<StreamRelayed>(message) ? Channel::Unsequenced : Channel::Reliable;
}

const char* DisconnectCauseName(DisconnectCause cause) {
  switch (cause) {
    case DisconnectCause::Requested: return "Requested";
    case DisconnectCause::Timeout: return "Timeout";
    case DisconnectCause::ServerShutdown: return "ServerShutdown";
    case DisconnectCause::Kicked: return "Kicked";
    case DisconnectCause::InvalidAppId: return "InvalidAppId";
    case DisconnectCause::Flooding: return "Flooding";
    case DisconnectCause::ProtocolError: return "ProtocolError";
    case DisconnectCause::ServerFull: return "ServerFull";
  }
  // Reached when cause holds a number outside the enumerators, which FieldReader's enum cast lets
  // through.
  return "?";
}

const char* MessageTypeName(MessageType type) {
  switch (type) {
// One entry makes both the case and its text, so the two cannot drift apart. A type missing from
// the list below prints as "?".
#define BC_NAME(x) \
  case MessageType::x: return #x;
    BC_NAME(Unknown) BC_NAME(Authenticate) BC_NAME(JoinLobby) BC_NAME(LeaveLobby) BC_NAME(CreateRoom)
    BC_NAME(JoinRoom) BC_NAME(JoinRandomRoom) BC_NAME(LeaveRoom) BC_NAME(SetProperties)
    BC_NAME(SetRoomFlags) BC_NAME(SetNickname) BC_NAME(Kick) BC_NAME(CreateObject)
    BC_NAME(DestroyObject) BC_NAME(DestroyObjectsOf) BC_NAME(DestroyAllObjects)
    BC_NAME(TakeOwnership) BC_NAME(Call) BC_NAME(ForgetKeptCalls) BC_NAME(RaiseEvent)
    BC_NAME(StreamPacket) BC_NAME(Ping) BC_NAME(LookUpFriends) BC_NAME(Authenticated)
    BC_NAME(Refused) BC_NAME(Disconnecting) BC_NAME(Statistics) BC_NAME(LobbyJoined)
    BC_NAME(LobbyLeft) BC_NAME(RoomList) BC_NAME(RoomCreated) BC_NAME(RoomJoined)
    BC_NAME(JoinFailed) BC_NAME(LeftRoom) BC_NAME(PlayerEntered) BC_NAME(PlayerLeft)
    BC_NAME(PropertiesChanged) BC_NAME(PropertiesFailed) BC_NAME(RoomFlagsChanged)
    BC_NAME(NicknameChanged) BC_NAME(ObjectCreated) BC_NAME(ObjectsDestroyed)
    BC_NAME(OwnershipChanged) BC_NAME(CallRelayed) BC_NAME(EventRelayed) BC_NAME(StreamRelayed)
    BC_NAME(Pong) BC_NAME(FriendsFound)
#undef BC_NAME
  }
  return "?";
}

}  // namespace netservice
