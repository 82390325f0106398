// The JSON forms of a trace's source: the kind, the four configurations and their defaults.
#include <gtest/gtest.h>

#include "models/models.h"
#include "record_json.h"

namespace {

using record_json::expect_error;
using record_json::read;

// The four source kinds, in the order the unknown-variant message names them.
const char* const kind_list = "one of `sim`, `tcp`, `s7`, `opcUa`";

SourceConfig source_of(SourceKind kind) {
    return record_json::changed(SourceConfig{}, [&](auto& source) { source.kind = kind; });
}

TEST(SourceConfigJson, MissingConfigurationsTakeTheirDefaults) {
    // A missing configuration takes its default, and a kind may be given as a plain string, a
    // one-element array or a one-key object.
    EXPECT_EQ(read<SourceConfig>(R"({"kind":"tcp"})"), source_of(SourceKind::Tcp));
    EXPECT_EQ(read<SourceConfig>(R"(["s7"])"), source_of(SourceKind::S7));
    EXPECT_EQ(read<SourceConfig>(R"({"kind":{"sim":null}})"), SourceConfig{});
    // Only "opcua" in lower case names the OPC UA settings.
    const SourceConfig read_back = read<SourceConfig>(
        R"({"kind":"opcUa","opcUa":{"endpoint":"opc.tcp://plc:4840","rateMs":5,"windowSecs":5,"variables":[]}})");
    // The settings under the opcUa key are dropped without error, so unknown keys are ignored and
    // the OPC UA part keeps its default.
    EXPECT_EQ(read_back.kind, SourceKind::OpcUa);
    EXPECT_EQ(read_back.opcua, OpcUaConfig{});
}

TEST(SourceConfigJson, WritesAllFiveKeysInOrder) {
    // The kind is tcp, yet all four configurations are written, in the order sim, tcp, s7, opcua.
    const SourceConfig source = source_of(SourceKind::Tcp);
    const std::string text = json::to_compact(source);
    EXPECT_EQ(text.substr(0, 21), R"({"kind":"tcp","sim":{)");
    const std::string tail =
        R"("tcp":{"host":"127.0.0.1","port":9000,"rateMs":100,"windowSecs":60,"timeoutMs":5000,"variables":[]},)"
        R"("s7":{"host":"127.0.0.1","rack":0,"slot":1,"rateMs":100,"windowSecs":60,"timeoutMs":2000,"variables":[]},)"
        R"("opcua":{"endpoint":"opc.tcp://127.0.0.1:4840","readMode":"poll","rateMs":100,"windowSecs":60,"variables":[]}})";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    // The default sim configuration is the default_sim_config record, written in full.
    EXPECT_NE(text.find(json::to_compact(models::default_sim_config())), std::string::npos);
}

TEST(SourceConfigJson, ChangingTheKindKeepsTheOtherConfigurations) {
    // Each configuration is moved off its default, including one fewer sim signal, so the round
    // trip proves that each one survives whatever the kind names.
    SourceConfig source;
    source.tcp.host = "10.0.0.7";
    source.tcp.variables.push_back({"t", "T", std::nullopt, "#ffffff", "a.b"});
    source.s7.variables.push_back({"s", "S", "mass", "#000000", 3, 10, 2, S7DataType::Real});
    source.opcua.read_mode = OpcUaReadMode::Subscribe;
    source.sim.variables.pop_back();
    for (SourceKind kind : {SourceKind::Tcp, SourceKind::S7, SourceKind::OpcUa, SourceKind::Sim}) {
        source.kind = kind;
        const SourceConfig read_back = read<SourceConfig>(json::to_pretty(source));
        EXPECT_EQ(read_back, source);
    }
}

TEST(SourceConfigJson, RefusesBadKindsAndConfigurations) {
    struct Case {
        const char* text;
        std::string message;
    };
    // The kind is required even when a configuration is given, and its spelling is exact: opcua,
    // the name of the settings key, is not a kind. A null configuration is refused instead of
    // falling back to the default. The array form needs five elements, the kind and then the four
    // configurations.
    const std::vector<Case> cases = {
        {R"({})", "missing field `kind`"},
        {R"({"sim":{"rateMs":1,"windowSecs":1,"variables":[]}})", "missing field `kind`"},
        {R"({"kind":"opcua"})", std::string("unknown variant `opcua`, expected ") + kind_list},
        {R"({"kind":"Sim"})", std::string("unknown variant `Sim`, expected ") + kind_list},
        {R"({"kind":"s7","s7":null})", "invalid type: null, expected struct S7Config"},
        {R"({"kind":"tcp","tcp":"x"})", "invalid type: string \"x\", expected struct TcpConfig"},
        {R"({"kind":"sim","sim":7})", "invalid type: integer `7`, expected struct SimConfig"},
        {R"({"kind":"sim","opcua":true})", "invalid type: boolean `true`, expected struct OpcUaConfig"},
        {R"([])", "invalid length 0, expected struct SourceConfig with 5 elements"},
        {R"(null)", "invalid type: null, expected struct SourceConfig"},
    };
    for (const Case& c : cases) expect_error<SourceConfig>(c.text, c.message);
}

TEST(SourceConfigJson, KindOfNeitherTextNorObjectFailsByItsForm) {
    // For a number as the kind, the text reader stops at the token (column 9) while the value
    // reader reports the type; the two paths give different messages for the same input.
    const char* text = R"({"kind":5})";
    EXPECT_EQ(record_json::text_error<SourceConfig>(text), "expected value at line 1 column 9");
    EXPECT_EQ(record_json::value_error<SourceConfig>(text), "invalid type: integer `5`, expected string or map");
}

TEST(TcpConfigJson, ReadsAndRefusesByItsFieldTable) {
    // The edges are accepted: an empty host, port 65535, a rate of 0, the largest 32-bit window,
    // and an empty jsonPath. Object and array signals may be mixed in one list.
    const TcpConfig tcp = read<TcpConfig>(
        R"({"host":"","port":65535,"rateMs":0,"windowSecs":4294967295,"timeoutMs":0,"variables":[
            {"id":"a","name":"A","measureId":null,"color":"#fff","jsonPath":""},
            ["b","B","flow","#000","motor.speed"]]})");
    const TcpConfig expected{"", 65535,
                             0,  4294967295u,
                             0,  {{"a", "A", std::nullopt, "#fff", ""}, {"b", "B", "flow", "#000", "motor.speed"}}};
    EXPECT_EQ(tcp, expected);
    // A null measureId on a signal is left out on write.
    EXPECT_EQ(json::to_compact(tcp.variables[0]), R"({"id":"a","name":"A","color":"#fff","jsonPath":""})");
    record_json::expect_round_trip(tcp);

    struct Case {
        const char* text;
        const char* message;
    };
    // port must fit 16 bits, so 65536 and -1 fail; windowSecs must fit 32 bits; rateMs must be a
    // whole number even when written as 100.0. Five of the six array elements fail for the missing
    // signal list.
    const std::vector<Case> cases = {
        {R"({"host":"h","port":1,"rateMs":1,"windowSecs":1,"variables":[]})", "missing field `timeoutMs`"},
        {R"({"host":"h","port":65536,"rateMs":1,"windowSecs":1,"timeoutMs":1,"variables":[]})",
         "invalid value: integer `65536`, expected u16"},
        {R"({"host":"h","port":-1,"rateMs":1,"windowSecs":1,"timeoutMs":1,"variables":[]})",
         "invalid value: integer `-1`, expected u16"},
        {R"({"host":"h","port":1,"rateMs":1,"windowSecs":4294967296,"timeoutMs":1,"variables":[]})",
         "invalid value: integer `4294967296`, expected u32"},
        {R"({"host":"h","port":1,"rateMs":100.0,"windowSecs":1,"timeoutMs":1,"variables":[]})",
         "invalid type: floating point `100.0`, expected u64"},
        {R"(["h",1,1,1,1])", "invalid length 5, expected struct TcpConfig with 6 elements"},
    };
    for (const Case& c : cases) expect_error<TcpConfig>(c.text, c.message);
    // Two elements report length 3 because measureId may be skipped and color, at index 3, is the
    // first required element missing.
    expect_error<TcpVariableSpec>(R"(["a","A"])", "invalid length 3, expected struct TcpVariableSpec with 5 elements");
    expect_error<TcpVariableSpec>(R"({"id":"a","name":"A","color":"#fff"})", "missing field `jsonPath`");
}

TEST(S7ConfigJson, ReadsAndRefusesByItsFieldTable) {
    // Each integer is at the top of its type: rack and db 65535, rateMs the largest 64-bit value,
    // offset the largest 32-bit value, bit 255. bit 12 shows no range beyond the byte is checked.
    // dataType is accepted as a string or a one-key object.
    const S7Config s7 = read<S7Config>(
        R"({"host":"plc.local","rack":65535,"slot":0,"rateMs":18446744073709551615,"windowSecs":1,"timeoutMs":0,
            "variables":[{"id":"a","name":"A","measureId":null,"color":"#fff","db":1,"offset":4294967295,"bit":12,"dataType":{"real":null}},
                         ["b","B","level","#000",65535,0,255,"dWord"]]})");
    const S7Config expected{"plc.local",
                            65535,
                            0,
                            18446744073709551615u,
                            1,
                            0,
                            {{"a", "A", std::nullopt, "#fff", 1, 4294967295u, 12, S7DataType::Real},
                             {"b", "B", "level", "#000", 65535, 0, 255, S7DataType::DWord}}};
    EXPECT_EQ(s7, expected);
    EXPECT_EQ(json::to_compact(s7.variables[0]),
              R"({"id":"a","name":"A","color":"#fff","db":1,"offset":4294967295,"bit":12,"dataType":"real"})");
    record_json::expect_round_trip(s7);

    // Each data type's text, which must match exactly when read and is what gets written.
    const std::vector<std::pair<S7DataType, const char*>> texts = {
        {S7DataType::Bool, "bool"},   {S7DataType::Byte, "byte"}, {S7DataType::Word, "word"},
        {S7DataType::DWord, "dWord"}, {S7DataType::Int, "int"},   {S7DataType::DInt, "dInt"},
        {S7DataType::Real, "real"}};
    for (const auto& [type, text] : texts) {
        EXPECT_EQ(read<S7DataType>('"' + std::string(text) + '"'), type);
        EXPECT_EQ(json::to_compact(type), '"' + std::string(text) + '"');
    }

    const std::string type_list = "one of `bool`, `byte`, `word`, `dWord`, `int`, `dInt`, `real`";
    // The camelCase spelling is the only one accepted; every other casing is refused with the full
    // list.
    for (const char* wrong : {"dint", "Dint", "DInt", "dword", "Dword", "DWORD"})
        expect_error<S7DataType>('"' + std::string(wrong) + '"',
                                 "unknown variant `" + std::string(wrong) + "`, expected " + type_list);

    struct Case {
        const char* text;
        const char* message;
    };
    const std::vector<Case> cases = {
        {R"({"host":"h","rack":0,"slot":1,"rateMs":1,"windowSecs":1,"variables":[]})", "missing field `timeoutMs`"},
        {R"({"host":"h","rack":70000,"slot":1,"rateMs":1,"windowSecs":1,"timeoutMs":1,"variables":[]})",
         "invalid value: integer `70000`, expected u16"},
        {R"(["h",0,1,1,1,1])", "invalid length 6, expected struct S7Config with 7 elements"},
    };
    for (const Case& c : cases) expect_error<S7Config>(c.text, c.message);
    // bit must fit a byte and offset must be non-negative. A one-element array reports 1 and a
    // two-element array reports 3, since measureId may be skipped before color.
    const std::vector<Case> signal_cases = {
        {R"({"id":"a","name":"A","color":"c","db":1,"offset":0,"bit":256,"dataType":"bool"})",
         "invalid value: integer `256`, expected u8"},
        {R"({"id":"a","name":"A","color":"c","db":1,"offset":-1,"bit":0,"dataType":"bool"})",
         "invalid value: integer `-1`, expected u32"},
        {R"({"id":"a","name":"A","color":"c","db":1,"offset":0,"bit":0})", "missing field `dataType`"},
        {R"(["a","A"])", "invalid length 3, expected struct S7VariableSpec with 8 elements"},
        {R"(["a"])", "invalid length 1, expected struct S7VariableSpec with 8 elements"},
        {R"(["a","A",null,"c",1,0,0])", "invalid length 7, expected struct S7VariableSpec with 8 elements"},
    };
    for (const Case& c : signal_cases) expect_error<S7VariableSpec>(c.text, c.message);
}

TEST(OpcUaConfigJson, ReadsAndRefusesByItsFieldTable) {
    // A missing readMode reads as poll, and neither the endpoint nor the nodeId is checked, so an
    // empty endpoint and free text as a node id are kept.
    const OpcUaConfig opcua = read<OpcUaConfig>(
        R"({"endpoint":"","rateMs":250,"windowSecs":30,"variables":[
            {"id":"a","name":"A","measureId":null,"color":"#fff","nodeId":"not a node id"},
            ["b","B","pressure","#000","ns=2;s=Line1.Pressure"]]})");
    const OpcUaConfig expected{
        "",
        OpcUaReadMode::Poll,
        250,
        30,
        {{"a", "A", std::nullopt, "#fff", "not a node id"}, {"b", "B", "pressure", "#000", "ns=2;s=Line1.Pressure"}}};
    EXPECT_EQ(opcua, expected);
    // readMode is written even at its default value.
    EXPECT_NE(json::to_compact(opcua).find(R"("readMode":"poll")"), std::string::npos);
    EXPECT_EQ(json::to_compact(opcua.variables[0]), R"({"id":"a","name":"A","color":"#fff","nodeId":"not a node id"})");
    // A subscribe mode and a non-default endpoint must round trip as well.
    record_json::expect_round_trip(OpcUaConfig{"opc.tcp://h:4840", OpcUaReadMode::Subscribe, 1, 2, expected.variables});

    struct Case {
        const char* text;
        const char* message;
    };
    // readMode is case-sensitive. ["e"] reports length 2 because readMode has a default and
    // rateMs, at index 2, is the first required element missing; four elements lack the signal
    // list.
    const std::vector<Case> cases = {
        {R"({"endpoint":"e","readMode":"Poll","rateMs":1,"windowSecs":1,"variables":[]})",
         "unknown variant `Poll`, expected `poll` or `subscribe`"},
        {R"({"endpoint":"e","rateMs":-1,"windowSecs":1,"variables":[]})", "invalid value: integer `-1`, expected u64"},
        {R"({"endpoint":"e","rateMs":1,"windowSecs":4294967296,"variables":[]})",
         "invalid value: integer `4294967296`, expected u32"},
        {R"(["e","poll",1,1])", "invalid length 4, expected struct OpcUaConfig with 5 elements"},
        {R"(["e"])", "invalid length 2, expected struct OpcUaConfig with 5 elements"},
        {R"({"endpoint":"e","rateMs":1,"windowSecs":1})", "missing field `variables`"},
    };
    for (const Case& c : cases) expect_error<OpcUaConfig>(c.text, c.message);
    // As with the source kind, a number where a mode name belongs fails by type on the value path
    // and by form on the text path. The position is stripped here so only the wording is compared.
    const char* numeric_mode = R"({"endpoint":"e","readMode":1,"rateMs":1,"windowSecs":1,"variables":[]})";
    EXPECT_EQ(record_json::value_error<OpcUaConfig>(numeric_mode), "invalid type: integer `1`, expected string or map");
    EXPECT_EQ(record_json::without_position(record_json::text_error<OpcUaConfig>(numeric_mode)), "expected value");
}

}  // namespace
