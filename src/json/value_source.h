/*
 * In-memory counterpart of the text reader. current_ marks the value being read. Elements and
 * Members repoint it at each child as they advance, so any read call made after next() or
 * next_key() reads that child. current_ is left at the last child visited and is not restored when
 * a container's body returns. Calls that consume input in the text reader, such as skip_value and
 * begin_value, do nothing here because the tree needs no consuming.
 */
#pragma once
// Reads records from an already parsed value, by the same rules as the text reader.
// Errors carry no position. In content mode (the buffered fields of a tagged record) an
// array longer than its reader wants is reported in elements of a sequence.

#include <span>
#include <string>
#include <string_view>

#include "json/read_support.h"
#include "json/value.h"

namespace json {

class ValueSource {
public:
    // Only a pointer is kept, so the value must outlive the source.
    explicit ValueSource(const Value& value, bool content_mode = false)
        : current_(&value), content_mode_(content_mode) {}

    const ReadError& error() const { return error_; }
    // Only the latest message is kept. Returning false lets a caller write "return fail(...)".
    bool fail(std::string message) {
        error_ = ReadError{std::move(message)};
        return false;
    }

    bool read_bool(bool& out);
    bool read_number(Number& out, const Expected& expected);
    template <class I>
    bool read_integer(I& out) {
        Number n;
        if (!read_number(n, Expected{integer_name<I>()})) return false;
        if (auto message = to_integer(n, out)) return fail(std::move(*message));
        return true;
    }
    bool read_double(double& out);
    bool read_string(std::string& out);
    // parse receives a view into the stored string, valid only during the call, and returns an
    // empty result on success or a message on failure.
    template <class Parse>
    bool read_parsed_string(const Expected& expected, Parse&& parse) {
        if (current_->kind() != Value::Kind::String) return fail_wrong_type(expected);
        if (auto message = parse(std::string_view(current_->as_string()))) return fail(std::move(*message));
        return true;
    }
    // Nothing advances: when the value isn't null, the next read uses the same current_.
    bool read_null_or_value(bool& is_null) {
        is_null = current_->is_null();
        return true;
    }
    bool read_enum(std::span<const std::string_view> names, std::size_t& index);
    bool read_value(Value& out) {
        out = *current_;
        return true;
    }
    bool skip_value() { return true; }

    class Elements {
    public:
        // At the end, has is false and current_ keeps pointing at the last element.
        bool next(bool& has) {
            has = position_ < array_.size();
            if (has) source_.current_ = &array_[position_++];
            return true;
        }

    private:
        friend class ValueSource;
        Elements(ValueSource& source, const Array& array) : source_(source), array_(array) {}
        ValueSource& source_;
        const Array& array_;
        // The number of elements handed out; read_array compares it with the array size.
        std::size_t position_ = 0;
    };

    class Members {
    public:
        // The key views the object's own string and stays valid as long as the read value lives.
        // Repeated keys are each handed out in turn.
        bool next_key(bool& has, std::string_view& key) {
            has = position_ < object_.size();
            if (!has) return true;
            const auto& member = object_[position_++];
            key = member.first;
            source_.current_ = &member.second;
            return true;
        }
        // next_key already pointed current_ at the member's value.
        bool begin_value() { return true; }
        bool skip_value() { return true; }

    private:
        friend class ValueSource;
        Members(ValueSource& source, const Object& object) : source_(source), object_(object) {}
        ValueSource& source_;
        const Object& object_;
        std::size_t position_ = 0;
    };

    template <class Body>
    bool read_array(const Expected& expected, Body&& body) {
        if (current_->kind() != Value::Kind::Array) return fail_wrong_type(expected);
        const Array& array = current_->as_array();
        Elements elements(*this, array);
        // The length check runs only when the body succeeded, so a failing element keeps its own
        // error.
        return body(elements) && check_all_read(array.size(), elements.position_);
    }

    template <class Body>
    bool read_object(const Expected& expected, Body&& body) {
        // Unlike arrays, no check is made here that every member was read; that is left to the
        // body.
        if (current_->kind() != Value::Kind::Object) return fail_wrong_type(expected);
        Members members(*this, current_->as_object());
        return body(members);
    }

    template <class ObjectBody, class ArrayBody>
    bool read_record(const Expected& expected, ObjectBody&& object_body, ArrayBody&& array_body) {
        // Anything that isn't an object goes to read_array, which reports the wrong type for
        // non-arrays.
        if (current_->kind() == Value::Kind::Object) return read_object(expected, object_body);
        return read_array(expected, array_body);
    }

    bool read_tagged(const Expected& expected, std::string_view tag_key, std::span<const std::string_view> tags,
                     std::size_t& kind, Value& content);

private:
    bool fail_wrong_type(const Expected& expected) { return fail(invalid_type(describe_value(*current_), expected)); }
    bool check_all_read(std::size_t length, std::size_t read);
    bool read_identifier(const Value& value, std::span<const std::string_view> names, std::size_t& index);

    const Value* current_;
    // Only changes the wording of the too-long-array error.
    bool content_mode_;
    ReadError error_;
};

}  // namespace json
