#pragma once
// The data source of a trace: which kind is in use, and the settings of all four kinds,
// so switching a trace to another kind and back keeps the earlier settings.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// --- Simulator ---------------------------------------------------------------------

struct SinePattern {
    double frequency = 0.0;  // cycles per second
    double amplitude = 0.0;
    double offset = 0.0;
    double phase = 0.0;  // radians
    bool operator==(const SinePattern&) const = default;
};

struct NoisySinePattern {
    double frequency = 0.0;
    double amplitude = 0.0;
    double offset = 0.0;
    double phase = 0.0;
    double noise = 0.0;  // standard deviation of the added normal noise
    bool operator==(const NoisySinePattern&) const = default;
};

struct RandomWalkPattern {
    double volatility = 0.0;
    double offset = 0.0;
    double min = 0.0;
    double max = 0.0;
    bool operator==(const RandomWalkPattern&) const = default;
};

struct SawtoothPattern {
    double frequency = 0.0;
    double amplitude = 0.0;
    double offset = 0.0;
    double phase = 0.0;
    bool operator==(const SawtoothPattern&) const = default;
};

struct StepPattern {
    std::vector<double> levels;
    double min_interval = 0.0;  // seconds
    double max_interval = 0.0;
    bool operator==(const StepPattern&) const = default;
};

struct BooleanPattern {
    double min_interval = 0.0;  // seconds
    double max_interval = 0.0;
    bool operator==(const BooleanPattern&) const = default;
};

// A simulated waveform; the alternatives stand in the order of their JSON tags
// "sine", "noisySine", "randomWalk", "sawtooth", "step", "boolean".
using Pattern =
    std::variant<SinePattern, NoisySinePattern, RandomWalkPattern, SawtoothPattern, StepPattern, BooleanPattern>;

struct SimVariableSpec {
    std::string id;
    std::string name;
    std::optional<std::string> measure_id;
    std::string color;
    Pattern pattern;
    bool operator==(const SimVariableSpec&) const = default;
};

struct SimConfig {
    std::uint64_t rate_ms = 100;
    std::uint32_t window_secs = 60;
    std::vector<SimVariableSpec> variables;
    bool operator==(const SimConfig&) const = default;
};

// --- TCP telegram device -----------------------------------------------------------

struct TcpVariableSpec {
    std::string id;
    std::string name;
    std::optional<std::string> measure_id;
    std::string color;
    std::string json_path;  // dot path into the telegram, such as "motor.speed" or "axis.0.pos"
    bool operator==(const TcpVariableSpec&) const = default;
};

// Default-constructed, it is the configuration of a new trace.
struct TcpConfig {
    std::string host = "127.0.0.1";
    std::uint16_t port = 9000;
    std::uint64_t rate_ms = 100;
    std::uint32_t window_secs = 60;
    std::uint64_t timeout_ms = 5000;
    std::vector<TcpVariableSpec> variables;
    bool operator==(const TcpConfig&) const = default;
};

// --- Siemens S7 --------------------------------------------------------------------

enum class S7DataType { Bool, Byte, Word, DWord, Int, DInt, Real };

struct S7VariableSpec {
    std::string id;
    std::string name;
    std::optional<std::string> measure_id;
    std::string color;
    std::uint16_t db = 0;
    std::uint32_t offset = 0;  // byte offset inside the data block
    std::uint8_t bit = 0;      // only for Bool; the low three bits count
    S7DataType data_type = S7DataType::Bool;
    bool operator==(const S7VariableSpec&) const = default;
};

// Default-constructed, it is the configuration of a new trace.
struct S7Config {
    std::string host = "127.0.0.1";  // an IP address, checked only when connecting
    std::uint16_t rack = 0;
    std::uint16_t slot = 1;
    std::uint64_t rate_ms = 100;
    std::uint32_t window_secs = 60;
    std::uint64_t timeout_ms = 2000;
    std::vector<S7VariableSpec> variables;
    bool operator==(const S7Config&) const = default;
};

// --- OPC UA ------------------------------------------------------------------------

enum class OpcUaReadMode { Poll, Subscribe };

struct OpcUaVariableSpec {
    std::string id;
    std::string name;
    std::optional<std::string> measure_id;
    std::string color;
    std::string node_id;  // standard node id text, parsed only by the source
    bool operator==(const OpcUaVariableSpec&) const = default;
};

// Default-constructed, it is the configuration of a new trace.
struct OpcUaConfig {
    std::string endpoint = "opc.tcp://127.0.0.1:4840";
    OpcUaReadMode read_mode = OpcUaReadMode::Poll;
    std::uint64_t rate_ms = 100;
    std::uint32_t window_secs = 60;
    std::vector<OpcUaVariableSpec> variables;
    bool operator==(const OpcUaConfig&) const = default;
};

// --- The source of a trace ---------------------------------------------------------

enum class SourceKind { Sim, Tcp, S7, OpcUa };

namespace models {
// Seven signals of a small process plant, so a new trace streams without any setup.
SimConfig default_sim_config();
}  // namespace models

// Default-constructed, it is the source of a new trace: the simulator with its demo signals.
struct SourceConfig {
    SourceKind kind = SourceKind::Sim;
    SimConfig sim = models::default_sim_config();
    TcpConfig tcp;
    S7Config s7;
    OpcUaConfig opcua;
    bool operator==(const SourceConfig&) const = default;
};
