// Loads a form description into a root component: creates the nested components
// by the classes the root uses (or registered ones), sets properties through the
// class tables, resolves references, binds events to the root's handlers and fills
// its published fields.
#pragma once

#include <string_view>

#include "framework/Component.h"
#include "framework/FormReader.h"

// Reads text (a form description whose top object's class is root's class) into
// root, in this order:
//  1. root gets the top object's name; each nested object is created by its
//     class (one that root's class or an ancestor declares with Uses, else the
//     registered class of that name) with root as owner, given its name, handed
//     its enclosing object through SetParentComponent, then its properties are
//     set in stream order through the real setters; an event is bound as it is
//     read, to root's published handler of that name, checking the handler's
//     type; root and all new components carry csLoading meanwhile;
//  2. component references are resolved by name among root and its components
//     (so a reference may name a component declared later);
//  3. root's published fields are filled with the components of their names;
//  4. csLoading is cleared on all of them, then Loaded() is called on root and
//     each new component in creation order.
// A string list property is filled with "Lines.Strings = ( 'a' 'b' )": the list is
// cleared, then each line is added with Add, inside one BeginUpdate/EndUpdate.
// Anything unknown or unfit (class, property, member, colour, handler, component,
// field, value kind) raises EFormError naming formName and the line. An exception
// from a property setter keeps its class and gets "Form X, line N: " before its
// message. On any failure before step 4 the components made here are freed again.
void LoadFormDescription(TComponent& root, std::string_view text, std::string_view formName);
// The same from a parsed tree.
void LoadFormDescription(TComponent& root, const TFormObject& form, std::string_view formName);
