/*
 * Keeps an object's children in a doubly linked chain between two empty sentinels and answers ray
 * and point queries by walking it. The sentinels leave isEntry false, so a walk from head->next
 * stops at the tail without a null test. Queries call into each child visited, which may walk its
 * own list in turn.
 */
#include "scene/ObjectList.h"

#include "core/Ray.h"
#include "scene/SceneObject.h"

// The nodes are the list's own: allocated here and freed here, never shared.
ObjectList::ObjectList() : head(new ObjectNode), tail(new ObjectNode), cursor(head) {
    head->next = tail;
    tail->previous = head;
}

ObjectList::~ObjectList() {
    while (head->next != tail) {
        ObjectNode* node = head->next;
        unlink(node);
        node->object.reset();
        delete node;
    }
    delete head;
    delete tail;
}

SceneObject* ObjectList::add(std::unique_ptr<SceneObject> object, bool atFront) {
    auto* node = new ObjectNode;
    node->object = std::move(object);
    node->isEntry = true;
    // On an empty list tail->previous is the head, so both choices link the node in the same
    // place.
    ObjectNode* before = atFront ? head : tail->previous;
    node->previous = before;
    node->next = before->next;
    before->next->previous = node;
    before->next = node;
    ++entryCount;
    return node->object.get();
}

void ObjectList::unlink(ObjectNode* node) {
    node->previous->next = node->next;
    node->next->previous = node->previous;
    // Moves a cursor standing on this node forward, at worst to the tail, so that it is not left
    // on a freed node. A position held by a caller is not adjusted.
    if (cursor == node) cursor = node->next;
    --entryCount;
}

void ObjectList::remove(const SceneObject* object) {
    ObjectNode* node = head->next;
    while (node->isEntry) {
        // Read now, since the node may be deleted below.
        ObjectNode* following = node->next;
        if (node->object.get() == object) {
            // Unlinked before the object dies, so its destructor finds nothing to detach.
            unlink(node);
            node->object.reset();
            delete node;
        }
        node = following;
    }
}

void ObjectList::detach(const SceneObject* object) {
    ObjectNode* node = head->next;
    while (node->isEntry) {
        ObjectNode* following = node->next;
        if (node->object.get() == object) {
            unlink(node);
            (void)node->object.release();
            delete node;
        }
        node = following;
    }
}

HitResult ObjectList::closestHit(const Ray& ray, ObjectNode*& position) const {
    // The distance starts at 0, so the null test below must let the first hit in; distances 5, 3,
    // 3 then leave the second entry as best.
    HitResult best;
    for (position = head->next; position->isEntry; position = position->next) {
        const float d = position->object->intersect(ray);
        // Strictly nearer only, so the entry met first wins a tie.
        if (d > hitEpsilon && (best.object == nullptr || d < best.distance)) {
            best = {position->object.get(), d};
        }
    }
    return best;
}

Color4 ObjectList::transmittance(const Ray& ray, float maxDistance, ObjectNode*& position) const {
    Color4 product{1.0f, 1.0f, 1.0f, 0.0f};
    for (position = head->next; position->isEntry; position = position->next) {
        product.modulate(position->object->transmittance(ray, maxDistance));
        // Tests the sum of the channels, so one strong colour alone keeps the ray alive.
        if (product.r + product.g + product.b < minimumRayWeight) return {0.0f, 0.0f, 0.0f, 0.0f};
    }
    return product;
}

const SceneObject* ObjectList::innermostContaining(const Vector4& point,
                                                   ObjectNode*& position) const {
    for (position = head->next; position->isEntry; position = position->next) {
        // Where siblings overlap, list order decides which one answers.
        if (const SceneObject* found = position->object->innermostContaining(point)) return found;
    }
    return nullptr;
}
