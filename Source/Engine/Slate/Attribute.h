// A widget property that is either a fixed value or a getter evaluated each time it is read (a binding).
#pragma once

#include <functional>
#include <type_traits>
#include <utility>

template <typename T> class TAttribute
{
public:
    TAttribute() = default;
    template <typename U, typename = std::enable_if_t<std::is_constructible_v<T, U&&> && !std::is_invocable_v<U&>>>
    TAttribute(U&& InValue) : Value(std::forward<U>(InValue))
    {
    }
    template <typename F, typename = std::enable_if_t<std::is_invocable_r_v<T, F&>>, typename = void>
    TAttribute(F&& InGetter) : Getter(std::forward<F>(InGetter))
    {
    }

    // A binding to Getter, read on every Get.
    static TAttribute Create(std::function<T()> InGetter)
    {
        TAttribute Attribute;
        Attribute.Getter = std::move(InGetter);
        return Attribute;
    }

    T Get() const { return Getter ? Getter() : Value; }
    bool IsBound() const { return static_cast<bool>(Getter); }
    void Set(T InValue)
    {
        Getter = nullptr;
        Value = std::move(InValue);
    }

private:
    T Value{};
    std::function<T()> Getter;
};
