#pragma once

#include <cstdint>
#include <memory>

#include "core/Maths.h"
#include "scene/HitRecord.h"
#include "scene/ListIterator.h"

class Ray;
class SceneObject;

// One link of an ObjectList. The two sentinels carry no object.
struct ObjectNode {
    std::unique_ptr<SceneObject> object;
    ObjectNode* previous = nullptr;
    ObjectNode* next = nullptr;
    bool isEntry = false;
};

inline const SceneObject* entryObject(const ObjectNode& node) { return node.object.get(); }
inline const ObjectNode* nextNode(const ObjectNode& node) { return node.next; }

// A doubly linked list of owned scene objects between two sentinels: an
// object's children. Removing an entry, or destroying the list, destroys the
// object it holds.
//
// Every walk keeps its position in an ObjectNode pointer. The one-argument
// forms use the list's own `cursor`, as the data model has it, so they must not
// run on two threads or nest on one list. The forms that take a `position`
// keep it in the caller's variable and change nothing in the list: those are
// what the renderer uses, from any number of threads.
class ObjectList {
public:
    ObjectList();
    ~ObjectList();

    ObjectList(const ObjectList&) = delete;
    ObjectList& operator=(const ObjectList&) = delete;

    // Links the object after the head sentinel (atFront) or before the tail one.
    SceneObject* add(std::unique_ptr<SceneObject> object, bool atFront);

    // Destroys every entry holding the object; an object not in the list changes nothing.
    void remove(const SceneObject* object);

    // Unlinks every entry holding the object without destroying it: for an
    // object that is being destroyed by other means.
    void detach(const SceneObject* object);

    std::uint32_t count() const { return entryCount; }

    // The nearest entry surface beyond the hit threshold; ties go to the entry met first.
    HitResult closestHit(const Ray& ray) { return closestHit(ray, cursor); }
    HitResult closestHit(const Ray& ray, ObjectNode*& position) const;

    // The product of the entries' transmittances, cut to black as soon as less
    // than 0.01 of the light is left.
    Color4 transmittance(const Ray& ray, float maxDistance) {
        return transmittance(ray, maxDistance, cursor);
    }
    Color4 transmittance(const Ray& ray, float maxDistance, ObjectNode*& position) const;

    // The first entry whose subtree contains the point, innermost first.
    const SceneObject* innermostContaining(const Vector4& point) {
        return innermostContaining(point, cursor);
    }
    const SceneObject* innermostContaining(const Vector4& point, ObjectNode*& position) const;

    // Read-only iteration over the entries in list order.
    using Iterator = ListIterator<ObjectNode, const SceneObject*, &entryObject, &nextNode>;
    Iterator begin() const { return Iterator(head->next); }
    Iterator end() const { return Iterator(tail); }

private:
    void unlink(ObjectNode* node);

    std::uint32_t entryCount = 0;
    ObjectNode* head;
    ObjectNode* tail;
    ObjectNode* cursor;
};
